#include "sim/SimDeviceCheck.h"

#include "sim/SimBus.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"

namespace sim {

void CheckSimDevices(const QString& devices) {
  // The devices are built on a bus of their own and thrown away again.
  SimBus scratch;
  for (const SimDeviceSpec& entry : ParseDevices(devices)) CreateSimDevice(scratch, entry);
}

}  // namespace sim
