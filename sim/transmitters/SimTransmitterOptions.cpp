/*
 * Turns the text options of a simulated transmitter into its setup, then brings the device up.
 * ApplyTransmitterOptions fills the setup from the keys it knows and hands back the rest; once the
 * node exists, FinishTransmitter offers that rest to it and starts it from its memory. A bad entry
 * leaves either function through fail, which throws, so a node is started only after its remaining
 * options were accepted.
 */
#include "sim/transmitters/SimTransmitterOptions.h"

#include <QStringList>
#include <cmath>
#include <stdexcept>

namespace sim {

namespace {

[[noreturn]] void fail(const QString& why) {
  throw std::invalid_argument(why.toStdString());
}

double number(const QString& key, const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) fail(QStringLiteral("Bad value for %1: \"%2\"").arg(key, text));
  return v;
}

}  // namespace

// Values are stored as they are read, so setup may be partly changed when a later option throws.
QMap<QString, QString> ApplyTransmitterOptions(const SimDeviceSpec& entry, SimTransmitterSetup& setup) {
  // The position in a list is the stored unitIndex, so the order must not change: "bar" gives 1
  // and "psi" 6 here, "t" gives 2 in the list below.
  static const QStringList kPressureUnits = {
      QStringLiteral("pa"),  QStringLiteral("bar"), QStringLiteral("at"), QStringLiteral("mmh2o"),
      QStringLiteral("mhg"), QStringLiteral("atm"), QStringLiteral("psi")};
  static const QStringList kForceUnits = {QStringLiteral("kg"), QStringLiteral("n"), QStringLiteral("t"),
                                          QStringLiteral("kn")};
  QMap<QString, QString> rest;
  for (auto it = entry.options.begin(); it != entry.options.end(); ++it) {
    const QString& key = it.key();
    const QString& value = it.value();
    if (key == QLatin1String("range")) {
      const QStringList ends = value.split(QStringLiteral(".."));
      if (ends.size() != 2) fail(QStringLiteral("Range \"%1\" is not START..END").arg(value));
      setup.spanStart = number(key, ends.at(0));
      setup.spanEnd = number(key, ends.at(1));
      if (setup.spanEnd <= setup.spanStart) fail(QStringLiteral("Range \"%1\" is empty").arg(value));
    } else if (key == QLatin1String("unit")) {
      const QString name = value.trimmed().toLower();
      if (kPressureUnits.contains(name)) {
        setup.unitIndex = uint8_t(kPressureUnits.indexOf(name));
        setup.unitIsPressure = true;
      } else if (kForceUnits.contains(name)) {
        setup.unitIndex = uint8_t(kForceUnits.indexOf(name));
        setup.unitIsPressure = false;
      } else {
        fail(QStringLiteral("Unknown unit \"%1\"").arg(value));
      }
    } else if (key == QLatin1String("rev")) {
      const QStringList parts = value.split(u'.');
      bool okMajor = false, okMinor = false;
      const uint major = parts.size() == 2 ? parts.at(0).toUInt(&okMajor) : 0;
      const uint minor = parts.size() == 2 ? parts.at(1).toUInt(&okMinor) : 0;
      if (!okMajor || !okMinor || major > 0xFFFF || minor > 0xFFFF)
        fail(QStringLiteral("Revision \"%1\" is not MM.mm").arg(value));
      // Major goes into the upper 16 bits, minor into the lower: "2.15" gives 0x0002000F. Both are
      // plain decimal numbers, so "2.5" and "2.05" mean the same revision.
      setup.revision = major << 16 | minor;
    } else if (key == QLatin1String("serial")) {
      bool ok = false;
      setup.serial = value.toUInt(&ok);
      if (!ok) fail(QStringLiteral("Bad serial number \"%1\"").arg(value));
    } else if (key == QLatin1String("pressure")) {
      setup.pressureBar = number(key, value);
    } else if (key == QLatin1String("temperature")) {
      setup.temperatureC = number(key, value);
    } else if (key == QLatin1String("abs")) {
      setup.absolute = true;
    } else if (key == QLatin1String("drift")) {
      setup.driftPercent = number(key, value);
      if (std::fabs(setup.driftPercent) > 10.0)
        fail(QStringLiteral("Drift \"%1\" is not within -10..10 per cent").arg(value));
    } else if (key == QLatin1String("dec")) {
      // toUInt refuses a minus sign, so the choice by range (-1) is had only by leaving the option
      // out.
      bool ok = false;
      const uint d = value.toUInt(&ok);
      if (!ok || d > 6) fail(QStringLiteral("Bad decimal-point position \"%1\"").arg(value));
      setup.decimals = int(d);
    } else {
      rest.insert(key, value);
    }
  }
  return rest;
}

// The common options must be in place before finishSetup, which copies node ID and bit rate into
// the memory cells the device starts from.
void FinishTransmitter(SimTransmitter& node, const SimDeviceSpec& entry, const QMap<QString, QString>& rest) {
  for (auto it = rest.begin(); it != rest.end(); ++it)
    if (!node.applyCommonOption(it.key(), it.value()))
      fail(QStringLiteral("Unknown option \"%1\" for %2").arg(it.key(), entry.type));
  node.finishSetup();
}

}  // namespace sim
