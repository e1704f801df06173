// libFuzzer target for the list of simulated devices (the DEVICES text of "sim:DEVICES" and of
// "sim serve --devices"): any input is such a list. A bad list must come out as
// std::invalid_argument with a reason, never as a crash or another exception; a good one builds.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "sim/SimBus.h"
#include "sim/SimDeviceCheck.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    sim::CheckSimDevices(text);
  } catch (const std::invalid_argument& e) {
    if (e.what()[0] == 0) std::abort();
    return 0;
  }
  // A list the check accepts builds, each device at its own node ID.
  sim::SimBus bus;
  const auto entries = sim::ParseDevices(text);
  for (const auto& entry : entries) {
    const auto node = sim::CreateSimDevice(bus, entry);
    if (!node || node->nodeId() != entry.nodeId) std::abort();
  }
  return 0;
}
