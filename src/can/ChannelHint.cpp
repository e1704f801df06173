#include "can/ChannelHint.h"

#include "can/BusTrace.h"
#include "common/TResourceHandler.h"

namespace ChannelHint {

QString InitFailed(const QString& channel, uint32_t bitRate, const QString& detail, ChosenIn chosenIn) {
  // The driver found the fault itself and said what to run (a bit rate or a state of the interface):
  // that is the whole answer.
  if (detail.contains(QLatin1String("ip link"))) return {};
  const QString trimmed = channel.trimmed();
  QStringList lines;
  if (trimmed.startsWith(QLatin1String("socketcan:"))) {
    const QString name = BusTrace::InterfaceName(trimmed);
    lines << ResourceHandler.getResourceString(2701).arg(name)
          << QStringLiteral("    ip -details link show %1").arg(name)
          << QStringLiteral("    sudo ip link set %1 type can bitrate %2 && sudo ip link set %1 up")
                 .arg(name)
                 .arg(bitRate);
  }
  const bool simulated = trimmed == QLatin1String("sim") || trimmed.startsWith(QLatin1String("sim:"));
  if (!simulated)
    lines << ResourceHandler.getResourceString(chosenIn == ChosenIn::Settings ? 2702 : 2708).arg(trimmed);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ChannelHint
