#pragma once

#include "sim/transmitters/SimTransmitter.h"

namespace sim {

// An M-7* transmitter (device name "M-7X"): plain float pressure, temperature, range and adjustment
// objects in the device unit, integer calibration registers ZS/FS in the flash (0x20FE), the parameter
// EEPROM at 0x20FF (subindex = cell). Node-ID and bit-rate changes need the configuration access code
// in 0x2200, memory writes the memory access code; writing 0 to 0x2200 closes the access again.
class SimM7X : public SimTransmitter {
 public:
  SimM7X(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup);

  QString typeName() const override { return QStringLiteral("M7X"); }

  static constexpr uint32_t kVendor = 0x000002E5;
  static constexpr uint32_t kProduct = 7000;

 protected:
  bool autoOperational() const override { return value(0x2330, 0) != 0; }
  void onReset(bool application) override;

 private:
  static Layout layout();
  void defineMeasurement();

  enum class Access2200 { Closed, Configuration, Memory };
  Access2200 mAccess = Access2200::Closed;
};

}  // namespace sim
