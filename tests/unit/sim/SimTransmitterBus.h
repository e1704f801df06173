#pragma once

#include "SimBusFixture.h"
#include "sim/transmitters/SimTransmitter.h"

// The simulated bus with raw SDO helpers for the tests of the simulated transmitters.
class SimTransmitterBus : public SimBusFixture {
 protected:
  // Upload; fails the test on anything but an answer.
  uint32_t read(uint8_t nodeId, uint16_t index, uint8_t sub) {
    uint32_t data = 0, err = 0;
    mAdapter.mNodeID = nodeId;
    EXPECT_EQ(mAdapter.RW_Object(atRead, index, sub, data, err, 0), SDO_OK)
        << std::hex << index << "/" << int(sub) << " abort " << data;
    return data;
  }
  // Download; returns the result code, the abort code in data.
  uint8_t write(uint8_t nodeId, uint16_t index, uint8_t sub, uint32_t& data, uint8_t len = 0) {
    uint32_t err = 0;
    mAdapter.mNodeID = nodeId;
    return mAdapter.RW_Object(atWrite, index, sub, data, err, len);
  }
  sim::SimTransmitter* transmitter(uint8_t id) { return dynamic_cast<sim::SimTransmitter*>(node(id)); }
};
