#include "sim/SimDeviceFactory.h"

#include <stdexcept>

namespace sim {

namespace {

// A node of a vendor the program does not support.
std::unique_ptr<SimCanOpenNode> createForeign(SimBus& bus, const SimDeviceSpec& spec) {
  auto node = std::make_unique<SimCanOpenNode>(bus, spec.nodeId);
  node->setIdentity(0x00000123, 0x00004711, 0x00010000, 1000 + spec.nodeId);
  node->setDeviceName("IO16");
  for (auto it = spec.options.begin(); it != spec.options.end(); ++it)
    if (!node->applyCommonOption(it.key(), it.value()))
      throw std::invalid_argument(
          QStringLiteral("Unknown option \"%1\" for %2").arg(it.key(), spec.type).toStdString());
  return node;
}

}  // namespace

QStringList SimDeviceTypes() {
  return {QStringLiteral("FOREIGN")};
}

std::unique_ptr<SimCanOpenNode> CreateSimDevice(SimBus& bus, const SimDeviceSpec& spec) {
  if (spec.type == QLatin1String("FOREIGN")) return createForeign(bus, spec);
  throw std::invalid_argument(QStringLiteral("Unknown device type \"%1\" (known: %2)")
                                  .arg(spec.type, SimDeviceTypes().join(QStringLiteral(", ")))
                                  .toStdString());
}

}  // namespace sim
