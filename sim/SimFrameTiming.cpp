#include "sim/SimFrameTiming.h"

#include <array>

namespace sim {

namespace {

// The bits of the frame from start of frame to the end of the CRC, in the order sent.
struct BitStream {
  std::array<uint8_t, 160> bits{};
  int size = 0;
  void put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits[size++] = uint8_t((value >> i) & 1u);
  }
};

uint16_t Crc15(const BitStream& s) {
  uint16_t crc = 0;
  for (int i = 0; i < s.size; ++i) {
    const bool next = s.bits[i] ^ ((crc >> 14) & 1u);
    crc = uint16_t((crc << 1) & 0x7FFF);
    if (next) crc ^= 0x4599;
  }
  return crc;
}

}  // namespace

uint32_t FrameBits(const CanMsg& msg) {
  const bool extended = msg.MsgType & MSGTYPE_EXTENDED;
  const bool remote = msg.MsgType & MSGTYPE_RTR;
  const uint8_t dlc = msg.Len > 15 ? 15 : msg.Len;
  const int dataBytes = remote ? 0 : (dlc > 8 ? 8 : dlc);
  BitStream s;
  s.put(0, 1);  // start of frame
  if (extended) {
    const uint32_t id = msg.Id & 0x1FFFFFFF;
    s.put(id >> 18, 11);
    s.put(1, 1);  // substitute remote request
    s.put(1, 1);  // identifier extension
    s.put(id & 0x3FFFF, 18);
    s.put(remote ? 1 : 0, 1);
    s.put(0, 2);  // r1, r0
  } else {
    s.put(msg.Id & 0x7FF, 11);
    s.put(remote ? 1 : 0, 1);
    s.put(0, 1);  // identifier extension
    s.put(0, 1);  // r0
  }
  s.put(dlc, 4);
  for (int i = 0; i < dataBytes; ++i) s.put(msg.Data[i], 8);
  s.put(Crc15(s), 15);

  // A stuff bit of the opposite value follows every five equal bits, and counts in the next run.
  uint32_t stuffBits = 0;
  uint8_t last = s.bits[0];
  int run = 1;
  for (int i = 1; i < s.size; ++i) {
    if (s.bits[i] == last) {
      ++run;
    } else {
      last = s.bits[i];
      run = 1;
    }
    if (run == 5) {
      ++stuffBits;
      last ^= 1u;
      run = 1;
    }
  }
  // CRC delimiter, ACK slot, ACK delimiter, end of frame (7), intermission (3).
  return uint32_t(s.size) + stuffBits + 13;
}

std::chrono::nanoseconds FrameDuration(const CanMsg& msg, uint32_t bitRate) {
  if (bitRate == 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(uint64_t(FrameBits(msg)) * 1000000000ull / bitRate);
}

}  // namespace sim
