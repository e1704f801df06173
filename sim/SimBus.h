#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "can/CanMsg.h"
#include "sim/SimEndpoint.h"

namespace sim {

// The in-process virtual bus: every frame reaches every other endpoint that runs at the sender's bit
// rate, in the order sent. Delivery is synchronous (a node's answer is queued while the request is
// being delivered); frames can also be sent with a delay, and are released once their time has come
// and someone looks at the bus. The bus lives on one thread (the program's GUI or main thread).
class SimBus {
 public:
  using clock = std::chrono::steady_clock;

  void attach(SimEndpoint* endpoint);
  void detach(SimEndpoint* endpoint);
  const std::vector<SimEndpoint*>& endpoints() const { return mEndpoints; }

  void send(SimEndpoint* from, const CanMsg& msg);
  void sendDelayed(SimEndpoint* from, const CanMsg& msg, std::chrono::microseconds delay);

  // Releases due delayed frames and lets active endpoints act.
  void pump();
  // When the next delayed frame falls due, if any.
  std::optional<clock::time_point> nextDue() const;
  // Drops every delayed frame (a reset of the whole simulation).
  void clearDelayed() { mDelayed.clear(); }

  // Frames sent on the bus so far (for tests and the bench).
  uint64_t framesSent() const { return mFramesSent; }

  // A fault of the master's side: after afterWrites further writes, the next `times` writes through a
  // port are refused with the driver code (code 0 ends the fault). A port asks writeRefusal() before
  // each write.
  void refuseWrites(uint32_t code, uint64_t afterWrites = 0, uint64_t times = UINT64_MAX) {
    mRefuseCode = code;
    mRefuseAfter = afterWrites;
    mRefuseTimes = times;
  }
  uint32_t writeRefusal() {
    if (mRefuseCode == 0) return 0;
    if (mRefuseAfter == 0) {
      const uint32_t code = mRefuseCode;
      if (mRefuseTimes != UINT64_MAX && --mRefuseTimes == 0) mRefuseCode = 0;
      return code;
    }
    --mRefuseAfter;
    return 0;
  }

 private:
  struct Pending {
    SimEndpoint* from;
    CanMsg msg;
    uint32_t bitRate;
  };
  struct Delayed {
    clock::time_point due;
    Pending frame;
  };
  void deliverAll();

  std::vector<SimEndpoint*> mEndpoints;
  std::deque<Pending> mQueue;
  std::vector<Delayed> mDelayed;
  bool mDelivering = false;
  bool mPolling = false;
  uint64_t mFramesSent = 0;
  uint32_t mRefuseCode = 0;
  uint64_t mRefuseAfter = 0;
  uint64_t mRefuseTimes = UINT64_MAX;
};

}  // namespace sim
