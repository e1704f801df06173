#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "can/CanMsg.h"

namespace sim {

// Real bus time for the simulated bus (its `timed` option): each frame holds the bus for its duration
// at its bit rate, stuff bits included, and a frame that is ready while the bus is busy waits until
// the frames before it have left. The bus keeps the time the bus is free again and adds up the time it
// was busy. Time comes from the simulator's clock: the steady clock, or a clock a test sets.
class SimBusTiming {
 public:
  using clock = std::chrono::steady_clock;

  bool enabled() const { return mEnabled; }
  void setEnabled(bool on) { mEnabled = on; }

  clock::time_point now() const { return mNow ? mNow() : clock::now(); }
  // A clock of the test's own; an empty function goes back to the steady clock.
  void setClock(std::function<clock::time_point()> now) { mNow = std::move(now); }

  // Takes the bus for the frame, ready at `ready`, and returns the time its last bit has passed.
  clock::time_point reserve(const CanMsg& msg, uint32_t bitRate, clock::time_point ready);

  clock::time_point busFreeAt() const { return mFreeAt; }
  // The time the bus was busy and the frames sent since the last reset.
  std::chrono::nanoseconds busyTime() const { return mBusy; }
  uint64_t frames() const { return mFrames; }
  void resetCounters() {
    mBusy = {};
    mFrames = 0;
  }

 private:
  bool mEnabled = false;
  std::function<clock::time_point()> mNow;
  clock::time_point mFreeAt{};
  std::chrono::nanoseconds mBusy{};
  uint64_t mFrames = 0;
};

}  // namespace sim
