/*
 * Splits a device list into node ID, type and options, checking only its form and the node IDs.
 * Whether a type or option exists is left to CreateSimDevice.
 */
#include "sim/SimDeviceSpec.h"

#include <QStringList>
#include <stdexcept>

namespace sim {

QString DemoDevices() {
  return QStringLiteral("1=TXB;2=TXA,rev=02.00;3=M7X;4=TXAV1;5=5100;6=6400;7=FOREIGN");
}

QList<SimDeviceSpec> ParseDevices(const QString& text) {
  // Always throws, so the code after a fail() call can rely on the check having passed.
  auto fail = [](const QString& why) { throw std::invalid_argument(why.toStdString()); };
  QList<SimDeviceSpec> out;
  for (const QString& rawEntry : text.split(u';', Qt::SkipEmptyParts)) {
    const QString entry = rawEntry.trimmed();
    if (entry.isEmpty()) continue;
    QStringList parts = entry.split(u',');
    const QString head = parts.takeFirst().trimmed();
    const qsizetype eq = head.indexOf(u'=');
    // Catches both a missing "=" (-1) and an empty node ID (0).
    if (eq <= 0) fail(QStringLiteral("Device entry \"%1\" is not NODE=TYPE").arg(entry));
    bool ok = false;
    const uint node = head.left(eq).trimmed().toUInt(&ok);
    // Checked before the cast to uint8_t, which would turn 300 into 44.
    if (!ok || node < 1 || node > 127)
      fail(QStringLiteral("Node ID \"%1\" is not 1..127").arg(head.left(eq)));
    SimDeviceSpec device;
    device.nodeId = uint8_t(node);
    device.type = head.mid(eq + 1).trimmed().toUpper();
    if (device.type.isEmpty()) fail(QStringLiteral("Device entry \"%1\" has no type").arg(entry));
    for (const QString& opt : parts) {
      const QString o = opt.trimmed();
      if (o.isEmpty()) continue;
      const qsizetype e = o.indexOf(u'=');
      // Only the first "=" splits, so a value may contain more. Names become lower case, values
      // keep theirs, and a repeated option replaces the earlier one.
      if (e < 0)
        device.options.insert(o.toLower(), QString());
      else
        device.options.insert(o.left(e).trimmed().toLower(), o.mid(e + 1).trimmed());
    }
    for (const SimDeviceSpec& other : out)
      if (other.nodeId == device.nodeId) fail(QStringLiteral("Node ID %1 is given twice").arg(node));
    out.append(device);
  }
  return out;
}

}  // namespace sim
