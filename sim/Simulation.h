#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "sim/SimBus.h"
#include "sim/SimCanOpenNode.h"

namespace sim {

// The process's simulation: one virtual bus and the simulated devices on it. The driver library's
// "sim" channel, the bus server and the desktop program's simulation window all use this instance.
class Simulation {
 public:
  static Simulation& instance();

  SimBus& bus() { return mBus; }

  // Replaces the devices by those of a DEVICES list (empty: the demo bus). Raises
  // std::invalid_argument on a bad list and then keeps the previous devices.
  void configure(const QString& devices);
  // The bus options of a DEVICES list ("timed") and the device entries without them.
  static bool IsTimed(const QString& devices);
  static QString DeviceEntries(const QString& devices);
  // The list the current devices were built from.
  QString devicesText() const { return mDevicesText; }
  bool configured() const { return mConfigured; }
  // Removes every device.
  void clear();

  const std::vector<std::unique_ptr<SimCanOpenNode>>& nodes() const { return mNodes; }
  // The device that currently answers at this node ID, or null.
  SimCanOpenNode* node(uint8_t nodeId) const;

 private:
  SimBus mBus;
  std::vector<std::unique_ptr<SimCanOpenNode>> mNodes;
  QString mDevicesText;
  bool mConfigured = false;
};

}  // namespace sim
