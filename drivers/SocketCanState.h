#pragma once

#include <QString>
#include <cstdint>

#include "can/CanMsg.h"
#include "drivers/SocketCanBitRate.h"

// What the kernel reports of an open SocketCAN interface, as a driver status code and in the user's
// words with what to do. A frame that cannot go out (the write fails at once) is explained by the
// interface's state: down or gone, bus-off, error-passive, or a full transmit queue.
namespace SocketCanState {

// The driver status of the interface: bus off when it is down, gone or its controller is bus-off
// or stopped; bus heavy when error-passive, bus light at the error warning level.
inline uint32_t StatusCode(const SocketCanLink& link) {
  if (!link.found || !link.up) return CAN_ERR_BUSOFF;
  switch (link.state) {
    case SocketCanLink::State::BusOff:
    case SocketCanLink::State::Stopped:
      return CAN_ERR_BUSOFF;
    case SocketCanLink::State::ErrorPassive:
      return CAN_ERR_BUSHEAVY;
    case SocketCanLink::State::ErrorWarning:
      return CAN_ERR_BUSLIGHT;
    default:
      return CAN_ERR_OK;
  }
}

// The commands that bring the interface back up; a controller that does not run at the wanted bit rate
// (or has none, a virtual interface has no controller state) gets the bit rate set first.
inline QString UpCommand(const QString& interfaceName, const SocketCanLink& link, uint32_t bitRate) {
  if (link.found && (link.state == SocketCanLink::State::Unknown || link.bitRate == bitRate))
    return QStringLiteral("sudo ip link set %1 up").arg(interfaceName);
  return QStringLiteral("sudo ip link set %1 type can bitrate %2 && sudo ip link set %1 up")
      .arg(interfaceName)
      .arg(bitRate);
}

// Why frames cannot pass the interface, or empty when the kernel reports nothing wrong. bitRate is
// the rate the program wants.
inline QString Text(const QString& interfaceName, const SocketCanLink& link, uint32_t bitRate) {
  if (!link.found)
    return QStringLiteral("The CAN interface %1 is gone: the adapter was unplugged. Plug it in, then run: %2")
        .arg(interfaceName, UpCommand(interfaceName, link, bitRate));
  if (!link.up || link.state == SocketCanLink::State::Stopped)
    return QStringLiteral("The CAN interface %1 is down: no frame goes out or comes in. Run: %2")
        .arg(interfaceName, UpCommand(interfaceName, link, bitRate));
  switch (link.state) {
    case SocketCanLink::State::BusOff:
      return QStringLiteral(
                 "%1 is bus-off: its controller left the bus after too many transmit errors (another bit "
                 "rate on the bus, a missing terminating resistor, a short circuit). After the fix, run: "
                 "sudo ip link set %1 type can restart")
          .arg(interfaceName);
    case SocketCanLink::State::ErrorPassive:
    case SocketCanLink::State::ErrorWarning:
      return QStringLiteral(
                 "%1 is %2: no other node acknowledges its frames. Is the bus connected and terminated, "
                 "and is another node on it at %3 bit/s?")
          .arg(interfaceName, link.state == SocketCanLink::State::ErrorPassive
                                  ? QStringLiteral("error-passive")
                                  : QStringLiteral("at the error warning level"))
          .arg(bitRate);
    default:
      return {};
  }
}

// A write refused while the kernel reports nothing wrong: the transmit queue is full.
inline QString QueueFullText(const QString& interfaceName, uint32_t bitRate) {
  return QStringLiteral(
             "The transmit queue of %1 is full: its frames do not leave. Is the bus connected and "
             "terminated, and is another node on it at %2 bit/s?")
      .arg(interfaceName)
      .arg(bitRate);
}

}  // namespace SocketCanState
