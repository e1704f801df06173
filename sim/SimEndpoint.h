#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "can/CanMsg.h"

namespace sim {

class SimBus;

// Anything attached to the simulated bus: the master's port, a simulated node, a bridge.
class SimEndpoint {
 public:
  virtual ~SimEndpoint() = default;

  // A frame sent by another endpoint at the same bit rate.
  virtual void receive(const CanMsg& msg) = 0;
  // Called whenever a reader looks at the bus; lets active endpoints (a babbling node) send.
  virtual void poll() {}
  // When the endpoint next wants to be polled (a periodic frame falls due), if ever.
  virtual std::optional<std::chrono::steady_clock::time_point> nextDue() const { return std::nullopt; }

  // Bit rate in bit/s that the endpoint runs at; 0 hears every bit rate.
  uint32_t bitRate() const { return mBitRate; }
  void setBitRate(uint32_t rate) { mBitRate = rate; }

 protected:
  uint32_t mBitRate = 0;
};

}  // namespace sim
