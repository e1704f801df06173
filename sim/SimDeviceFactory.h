#pragma once

#include <QStringList>
#include <memory>

#include "sim/SimCanOpenNode.h"
#include "sim/SimDeviceSpec.h"

namespace sim {

// Builds the simulated device of one DEVICES entry; raises std::invalid_argument for an unknown
// type or option.
std::unique_ptr<SimCanOpenNode> CreateSimDevice(SimBus& bus, const SimDeviceSpec& entry);

// The type names CreateSimDevice knows.
QStringList SimDeviceTypes();

}  // namespace sim
