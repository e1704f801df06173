#pragma once

#include <cstdint>

// The bit-rate index (0 = 1 Mbit/s .. 7 = 20 kbit/s, the item index of every bit-rate list) and the
// controller's bit-timing word of each. Header-only, so that the driver libraries share the table.

// Bit-timing word of a bit-rate index; any other index gives the 250 kbit/s word.
constexpr uint16_t BitTimingOfIndex(uint8_t index) {
  constexpr uint16_t kTable[] = {0x0014, 0x0016, 0x001C, 0x011C, 0x031C, 0x432F, 0x472F, 0x532F};
  return index < 8 ? kTable[index] : 0x011C;
}

// Bit rate in bit/s of a bit-timing word (0 for a word the table does not hold).
constexpr uint32_t BitRateOfTiming(uint16_t btr) {
  constexpr uint32_t kRates[] = {1000000, 800000, 500000, 250000, 125000, 100000, 50000, 20000};
  for (uint8_t i = 0; i < 8; ++i)
    if (BitTimingOfIndex(i) == btr) return kRates[i];
  return 0;
}
