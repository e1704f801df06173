#pragma once

#include "sim/SimCanOpenNode.h"

namespace sim {

// A CANopen node of a vendor the program does not support (an I/O module named "IO16").
class SimForeignNode : public SimCanOpenNode {
 public:
  SimForeignNode(SimBus& bus, uint8_t nodeId) : SimCanOpenNode(bus, nodeId) {
    setIdentity(0x00000123, 0x00004711, 0x00010000, 1000 + nodeId);
    setDeviceName("IO16");
  }
  QString typeName() const override { return QStringLiteral("FOREIGN"); }
};

}  // namespace sim
