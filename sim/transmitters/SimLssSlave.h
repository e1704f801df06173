#pragma once

#include <cstdint>
#include <functional>

#include "can/CanMsg.h"

namespace sim {

class SimCanOpenNode;

// The layer-setting-service slave of a simulated node (requests on 0x7E5, answers on 0x7E4): switch
// mode global and selective, inquire identity and node ID, and in configuration mode configure node
// ID, configure bit timing, activate bit timing and store configuration.
//
// A configured node ID or bit rate is pending: the node takes it at its next reset (a bit rate also at
// "activate bit timing") and keeps it until the power goes; "store configuration" writes it into the
// device memory, from which the node starts after a power cycle.
class SimLssSlave {
 public:
  // Writes node ID and bit-rate index where the device keeps them; false when the device cannot store.
  using Store = std::function<bool(uint8_t nodeId, uint8_t bitRateIndex)>;

  static constexpr uint8_t kNone = 0xFF;

  SimLssSlave(SimCanOpenNode& node, Store store) : mNode(node), mStore(std::move(store)) {}

  // Handles an LSS request; false for any other frame.
  bool handle(const CanMsg& msg);
  bool configurationMode() const { return mConfiguration; }
  // Node ID and bit-rate index configured by LSS and not yet lost with the power (kNone: none).
  uint8_t pendingNodeId() const { return mPendingNodeId; }
  uint8_t pendingBitRateIndex() const { return mPendingBitRate; }
  // The power goes: pending settings and the LSS mode are lost.
  void powerLoss();

 private:
  void answer(uint8_t cs, uint32_t value = 0);
  // A confirmation of a configuration service: error code and the manufacturer's error byte (0).
  void confirm(uint8_t cs, uint8_t error) { answer(cs, error); }
  uint32_t identity(int sub) const;

  SimCanOpenNode& mNode;
  Store mStore;
  bool mConfiguration = false;
  int mSelectiveStep = 0;  // identity words matched so far by switch mode selective
  uint8_t mPendingNodeId = kNone;
  uint8_t mPendingBitRate = kNone;
};

}  // namespace sim
