#pragma once

#include <cstdint>

// Pressure reference of a transmitter.
enum tDruckKennung : uint8_t {
  dkRelativ = 0,  // gauge pressure
  dkAbsolut = 1,  // absolute pressure
  dkNo = 2        // not known
};
