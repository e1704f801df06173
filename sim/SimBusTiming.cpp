#include "sim/SimBusTiming.h"

#include <algorithm>

#include "sim/SimFrameTiming.h"

namespace sim {

SimBusTiming::clock::time_point SimBusTiming::reserve(const CanMsg& msg, uint32_t bitRate,
                                                      clock::time_point ready) {
  // A frame of an endpoint that hears every bit rate goes at the default 250 kbit/s.
  const auto duration = FrameDuration(msg, bitRate ? bitRate : 250000);
  const auto start = std::max(ready, mFreeAt);
  mFreeAt = start + std::chrono::duration_cast<clock::duration>(duration);
  mBusy += duration;
  ++mFrames;
  return mFreeAt;
}

}  // namespace sim
