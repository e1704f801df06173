#pragma once

#include "sim/transmitters/SimTransmitter.h"

namespace sim {

// A TX-A transmitter (device name "TXA0"), or with firstGeneration a TX-A V1 (no device name, no
// calibration objects). Integer pressure and range objects (0x9130, 0x9148, 0x9149) scaled by the
// decimal-point position; the parameter memory (AWE, 0x20FF) and the sensor memory (ISE, 0x20FE)
// answer at subindex = cell + 1. From revision 02.00 on: temperature, filter, pressure reference in
// 0x2302 (before: 0x2001). Calibration objects and dates need the calibration access code in 0x2200.
class SimTXA : public SimTransmitter {
 public:
  SimTXA(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, bool firstGeneration);

  QString typeName() const override { return mV1 ? QStringLiteral("TXAV1") : QStringLiteral("TXA"); }
  bool calibrationUnlocked() const { return mUnlocked; }

  static constexpr uint32_t kVendor = 0x000002E5;
  static constexpr uint32_t kProductTXA = 1100;
  static constexpr uint32_t kProductTXAV1 = 1000;

 protected:
  void onReset(bool application) override;

 private:
  static Layout layoutFor(bool firstGeneration);
  void defineMeasurement();
  void defineCalibration();
  void fillSensorMemory();

  bool mV1;
  bool mUnlocked = false;
};

}  // namespace sim
