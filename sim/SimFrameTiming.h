#pragma once

#include <chrono>
#include <cstdint>

#include "can/CanMsg.h"

namespace sim {

// Bits a frame takes on the bus: start of frame, arbitration and control fields, data, CRC with the
// stuff bits the transmitter inserts after five equal bits (computed from the frame's real bit stream
// and CRC-15), then CRC delimiter, acknowledge slot and delimiter, end of frame and the three-bit
// intermission. An 8-byte standard frame without stuff bits takes 111 bits.
uint32_t FrameBits(const CanMsg& msg);

// How long the frame holds the bus at the bit rate (bit/s).
std::chrono::nanoseconds FrameDuration(const CanMsg& msg, uint32_t bitRate);

}  // namespace sim
