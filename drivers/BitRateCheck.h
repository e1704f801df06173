#pragma once

#include <QString>
#include <cstdint>

// The check after an interface was opened: Qt's SocketCAN plugin connects even when it could not set
// the bit rate (no right to configure the interface, or the interface already up) and only logs a
// warning. Opening must then fail with the command that fixes it, never go on at another bit rate.
namespace BitRateCheck {

// The commands that set the interface to the wanted bit rate.
inline QString FixCommand(const QString& interfaceName, uint32_t wanted) {
  return QStringLiteral(
             "sudo ip link set %1 down && sudo ip link set %1 type can bitrate %2 && "
             "sudo ip link set %1 up")
      .arg(interfaceName)
      .arg(wanted);
}

// Empty when the interface may be used: it runs at the wanted rate, or its rate cannot be read (a
// virtual interface has none) while the plugin took the wanted rate. Otherwise the reason with the
// fix. running is 0 when unknown; rateSet tells whether the plugin accepted the wanted rate.
inline QString Mismatch(const QString& interfaceName, uint32_t wanted, uint32_t running, bool rateSet) {
  if (wanted == 0 || running == wanted || (running == 0 && rateSet)) return {};
  return QStringLiteral("The bit rate of %1 cannot be set to %2 bit/s (it runs at %3). Run: %4")
      .arg(interfaceName)
      .arg(wanted)
      .arg(running ? QString::number(running) + QStringLiteral(" bit/s") : QStringLiteral("an unknown rate"))
      .arg(FixCommand(interfaceName, wanted));
}

}  // namespace BitRateCheck
