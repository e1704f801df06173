#pragma once

#include <QString>
#include <cstdint>

// The bit rate a SocketCAN interface runs at, read from the kernel over rtnetlink (the CAN link's
// bit timing, as `ip -details link show` prints it); 0 when the interface has none (a virtual
// interface) or cannot be asked.
uint32_t SocketCanRunningBitRate(const QString& interfaceName);
