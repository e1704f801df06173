#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "can/CanMsg.h"
#include "sim/SimBusTiming.h"
#include "sim/SimEndpoint.h"

namespace sim {

// The in-process virtual bus: every frame reaches every other endpoint that runs at the sender's bit
// rate, in time order. Delivery is synchronous (a node's answer is queued while the request is being
// delivered); frames can also be sent with a delay, and are released once their time has come and
// someone looks at the bus or sends on it: a frame that is due leaves before any frame sent after
// its time. The bus is driven by the thread that reads its ports (the program's bus thread); another
// thread that looks at or changes the simulation (the simulation window, a test) holds mutex() meanwhile.
class SimBus {
 public:
  using clock = std::chrono::steady_clock;

  // Held by the ports around each read and write, and by every other thread while it looks at or
  // changes the bus or its devices.
  std::recursive_mutex& mutex() { return mMutex; }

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
  void clearDelayed() {
    mDelayed.clear();
    mOnBus.reset();
  }

  // Frames sent on the bus so far (for tests and the bench).
  uint64_t framesSent() const { return mFramesSent; }

  // Real bus time (the `timed` option): a frame reaches the others when its last bit has passed, and
  // frames queue behind one another; when the bus falls free the waiting frame with the lowest
  // identifier wins, as in CAN arbitration. Answers sent while a frame is delivered are ready at its end.
  SimBusTiming& timing() { return mTiming; }
  // Whether a frame of this endpoint still waits for the bus or is on it (a babbling node sends its
  // next frame only then, as a controller with one transmit buffer).
  bool hasPending(const SimEndpoint* from) const;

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
  // Timed bus: the waiting frame that wins the bus when it falls free next, and when it starts.
  std::vector<Delayed>::const_iterator nextWinner(clock::time_point& start) const;
  void releaseTimed();
  // Moves the delayed frames that are due into the delivery queue, earliest first.
  void releaseDue();

  std::recursive_mutex mMutex;
  std::vector<SimEndpoint*> mEndpoints;
  std::deque<Pending> mQueue;
  std::vector<Delayed> mDelayed;
  bool mDelivering = false;
  bool mPolling = false;
  uint64_t mFramesSent = 0;
  uint32_t mRefuseCode = 0;
  uint64_t mRefuseAfter = 0;
  uint64_t mRefuseTimes = UINT64_MAX;
  SimBusTiming mTiming;
  std::optional<clock::time_point> mDeliveryTime;
  std::optional<Delayed> mOnBus;  // timed: the frame being transmitted, due at its last bit
};

}  // namespace sim
