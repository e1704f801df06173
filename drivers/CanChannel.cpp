/*
 * Turns a channel text into a channel object that is not yet opened: the simulation is matched
 * first, and other texts must name a plugin Qt reports.
 */
#include "drivers/CanChannel.h"

#include <QCanBus>

#include "drivers/QtCanChannel.h"
#include "drivers/SimChannel.h"

std::unique_ptr<CanChannel> CanChannel::create(const QString& channelText, QString& error) {
  const QString text = channelText.trimmed();
  if (text == QLatin1String("sim")) return std::make_unique<SimChannel>(QString());
  if (text.startsWith(QLatin1String("sim:"))) return std::make_unique<SimChannel>(text.mid(4));
  const qsizetype colon = text.indexOf(u':');
  // Both halves must be non-empty: ":can0" gives 0, "can0" gives -1 and "socketcan:" gives size -
  // 1. Further colons stay in the interface name.
  if (colon <= 0 || colon == text.size() - 1) {
    error = QStringLiteral(
                "Channel \"%1\" is not KIND:INTERFACE (for example socketcan:can0, virtualcan:can0 or sim)")
                .arg(text);
    return nullptr;
  }
  const QString plugin = text.left(colon);
  const QStringList plugins = QCanBus::instance()->plugins();
  if (!plugins.contains(plugin)) {
    error = QStringLiteral("Unknown CAN channel kind \"%1\" (known: sim, %2)")
                .arg(plugin, plugins.join(QStringLiteral(", ")));
    return nullptr;
  }
  return std::make_unique<QtCanChannel>(plugin, text.mid(colon + 1));
}
