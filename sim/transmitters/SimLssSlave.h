#pragma once

#include <cstdint>
#include <functional>

#include "can/CanMsg.h"

namespace sim {

class SimCanOpenNode;

// The layer-setting-service slave of a simulated node (requests on 0x7E5, answers on 0x7E4): switch
// mode global and selective, inquire identity and node ID, configure node ID (takes effect through
// the node's next reset).
class SimLssSlave {
 public:
  // configureNodeId keeps a node ID given by "configure node ID" for the next reset.
  SimLssSlave(SimCanOpenNode& node, std::function<void(uint8_t)> configureNodeId)
      : mNode(node), mConfigureNodeId(std::move(configureNodeId)) {}

  // Handles an LSS request; false for any other frame.
  bool handle(const CanMsg& msg);
  bool configurationMode() const { return mConfiguration; }

 private:
  void answer(uint8_t cs, uint32_t value = 0);
  uint32_t identity(int sub) const;

  SimCanOpenNode& mNode;
  std::function<void(uint8_t)> mConfigureNodeId;
  bool mConfiguration = false;
  int mSelectiveStep = 0;  // identity words matched so far by switch mode selective
};

}  // namespace sim
