#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "can/CanMsg.h"

class tCanBus;

// Collects the frames the bus thread reads for a protocol that speaks in raw frames (bootloader, LSS,
// the search probes, a remote-requested PDO). It takes nothing until it is armed: the first frame
// written with it arms it at the moment the frame leaves, so that only frames that arrive after the
// request are seen (or at once, when armed by arm()). It keeps at most cCapacity frames: when full,
// newer frames are left out and counted, so that the first answers to a request are never pushed out
// by a babbling node; with a filter, it keeps only the frames the filter accepts.
class tFrameListener {
 public:
  using Filter = std::function<bool(const CanMsg&)>;
  static constexpr size_t cCapacity = 4096;

  explicit tFrameListener(tCanBus& bus, Filter filter = {});
  ~tFrameListener();
  tFrameListener(const tFrameListener&) = delete;
  tFrameListener& operator=(const tFrameListener&) = delete;

  // Takes collected frames until one satisfies matches (true, the frame in out) or the time-out has
  // passed or the running job was cancelled (false). Frames that do not match are dropped.
  bool wait(const std::function<bool(const CanMsg&)>& matches, uint32_t timeoutMs, CanMsg& out);
  // Takes the oldest collected frame without waiting.
  bool take(CanMsg& out);
  // Frames left out because the listener was full.
  uint64_t droppedFrames() const;
  // Collects from now on, without a request.
  void arm();

 private:
  friend class tCanBus;
  tCanBus& mBus;
  Filter mFilter;  // read by the bus thread: fixed for the listener's lifetime
  // Guarded by the bus's mutex.
  std::deque<CanMsg> mFrames;
  bool mArmed = false;
  uint64_t mDropped = 0;
};
