#pragma once

#include <cstdint>

namespace sim {

// Faults a simulated node can be told to show.
struct SimFaults {
  bool silent = false;        // answers nothing at all
  uint32_t abortCode = 0;     // answers every SDO request with this abort code
  uint32_t lateMs = 0;        // answers SDO requests this many milliseconds late
  uint8_t foreignNode = 0;    // sends each SDO answer first as if it came from this node
  bool noise = false;         // sends a remote and an extended frame with the answer's id before each answer
  bool babble = false;        // never stops sending frames
  uint32_t babbleId = 0x181;  // identifier of the babbling frames
};

}  // namespace sim
