#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "can/CanMsg.h"

namespace sim {

// The error control services of a simulated node: the heartbeat it produces every 0x1017 ms (0 = none)
// with its NMT state, and its answers to node guarding (a remote frame on 0x700 + node ID gets the state
// with a toggle bit that alternates from 0 after each reset).
class SimErrorControl {
 public:
  using clock = std::chrono::steady_clock;
  using Send = std::function<void(const CanMsg&)>;

  // A reset: the toggle bit starts again at 0, the heartbeat timer from now.
  void restart();
  // Answers a guarding request addressed to nodeId; true when msg was one.
  bool guard(const CanMsg& msg, uint8_t nodeId, uint8_t state, const Send& send);
  // Sends the heartbeat when it is due (at most one, however late the call).
  void poll(uint16_t periodMs, uint8_t nodeId, uint8_t state, const Send& send);
  // When the next heartbeat falls due, if one is produced.
  std::optional<clock::time_point> nextDue(uint16_t periodMs) const;

 private:
  bool mToggle = false;
  uint16_t mPeriodMs = 0;
  clock::time_point mNext{};
};

}  // namespace sim
