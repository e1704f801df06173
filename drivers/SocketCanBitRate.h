#pragma once

#include <QString>
#include <cstdint>

// What the kernel says of a SocketCAN interface, read over rtnetlink (as `ip -details link show`
// prints it): whether it exists and is up, its bit rate and its controller state.
struct SocketCanLink {
  // The controller states of the kernel's CAN devices (enum can_state); Unknown for an interface
  // without one (a virtual interface) or one that could not be asked.
  enum class State { ErrorActive, ErrorWarning, ErrorPassive, BusOff, Stopped, Sleeping, Unknown };
  bool found = false;
  bool up = false;
  uint32_t bitRate = 0;  // 0: no bit timing (a virtual interface) or unknown
  State state = State::Unknown;
};

SocketCanLink SocketCanLinkOf(const QString& interfaceName);

// The bit rate a SocketCAN interface runs at; 0 when the interface has none (a virtual interface) or
// cannot be asked.
uint32_t SocketCanRunningBitRate(const QString& interfaceName);
