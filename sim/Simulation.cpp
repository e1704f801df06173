#include "sim/Simulation.h"

#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"

namespace sim {

Simulation& Simulation::instance() {
  static Simulation simulation;
  return simulation;
}

void Simulation::configure(const QString& devices) {
  const QString text = devices.trimmed().isEmpty() ? DemoDevices() : devices.trimmed();
  const QList<SimDeviceSpec> entries = ParseDevices(text);
  std::vector<std::unique_ptr<SimCanOpenNode>> built;
  for (const SimDeviceSpec& entry : entries) built.push_back(CreateSimDevice(mBus, entry));
  clear();
  mNodes = std::move(built);
  mDevicesText = text;
  mConfigured = true;
}

void Simulation::clear() {
  mNodes.clear();
  mBus.clearDelayed();
  mBus.refuseWrites(0);
  mConfigured = false;
  mDevicesText.clear();
}

SimCanOpenNode* Simulation::node(uint8_t nodeId) const {
  for (const auto& n : mNodes)
    if (n->nodeId() == nodeId) return n.get();
  return nullptr;
}

}  // namespace sim
