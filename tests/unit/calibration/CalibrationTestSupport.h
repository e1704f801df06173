#pragma once

#include <QTemporaryDir>

#include "device/DeviceTestSupport.h"
#include "sim/transmitters/SimTransmitter.h"

// Simulated transmitters connected through the device model, with a data folder of the test's own.
class CalibrationFixture : public DeviceBusFixture {
 protected:
  void SetUp() override {
    DeviceBusFixture::SetUp();
    ASSERT_TRUE(mDataDir.isValid());
  }
  // Opens the bus with the devices and connects the device object to node id.
  void connect(const QString& devices, uint8_t id) {
    openDevices(devices);
    uint32_t err = 0;
    ASSERT_TRUE(mDMU.Connect(id, err, mPrompter)) << devices.toStdString();
    mPrompter.mShown.clear();
  }
  sim::SimTransmitter* transmitter(uint8_t id) { return dynamic_cast<sim::SimTransmitter*>(node(id)); }
  // The bytes of the calibration registers as the device keeps them (memory, first cell, count).
  std::vector<uint8_t> bytes(uint8_t id, int memory, int first, int count) {
    return OnSim([&] {
      std::vector<uint8_t> out;
      for (int i = 0; i < count; ++i) out.push_back(transmitter(id)->memoryByte(memory, first + i));
      return out;
    });
  }
  // Downloads the master sent to node id: (index, subindex, data).
 public:
  struct Write {
    uint16_t index;
    uint8_t sub;
    uint32_t data;
  };

 protected:
  std::vector<Write> writesTo(uint8_t id) const {
    std::vector<Write> out;
    for (const CanMsg& m : mSpy->requestsTo(id))
      if ((m.Data[0] & 0xE0) == 0x20) out.push_back({IndexOf(m), m.Data[3], DataOf(m)});
    return out;
  }

  QTemporaryDir mDataDir;
};
