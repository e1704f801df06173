#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "sim/SimBus.h"

namespace sim {

// The master's side of the simulated bus: keeps received frames in a queue until they are read.
class SimPort : public SimEndpoint {
 public:
  explicit SimPort(SimBus& bus, size_t capacity = 65536);
  ~SimPort() override;

  void receive(const CanMsg& msg) override;

  // Driver-style access: CAN_ERR_OK with a frame, or CAN_ERR_QRCVEMPTY.
  uint32_t write(const CanMsg& msg);
  uint32_t read(CanMsg& msg);
  // Waits up to timeoutMs for a frame, sleeping until a delayed frame falls due.
  uint32_t readTimeout(CanMsg& msg, uint32_t timeoutMs);
  // Ends a waiting readTimeout at once (or the next one, when none waits); any thread.
  void wake();
  uint32_t status() const;
  void clear() { mQueue.clear(); }
  size_t pending() const { return mQueue.size(); }

 private:
  SimBus& mBus;
  std::deque<CanMsg> mQueue;
  size_t mCapacity;
  bool mOverrun = false;
  std::mutex mWakeMutex;
  std::condition_variable mWakeCv;
  std::atomic<bool> mWakeRequested{false};
};

}  // namespace sim
