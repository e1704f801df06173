#include "sim/SimDeviceCheck.h"

#include "sim/SimBus.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"
#include "sim/Simulation.h"

namespace sim {

void CheckSimDevices(const QString& devices) {
  // The devices are built on a bus of their own and thrown away again.
  SimBus scratch;
  const QString list = Simulation::DeviceEntries(devices);
  if (list.isEmpty()) return;  // the demo bus
  for (const SimDeviceSpec& entry : ParseDevices(list)) CreateSimDevice(scratch, entry);
}

}  // namespace sim
