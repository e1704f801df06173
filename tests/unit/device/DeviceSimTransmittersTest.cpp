// The device model against the simulated transmitters' own behaviour: access codes, memories, node-ID
// change at reset, parameter storage and the J1939 switch.

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"

namespace {

using SimTransmittersTest = DeviceBusFixture;

// The order matters: the new ID is written, stored, and only then does the reset bring it into
// use. ASSERT ends the test at the first failed step, because each later one builds on it. The
// last two connects show that the node has moved: it answers at 12 and no longer at 3.
TEST_F(SimTransmittersTest, M7XNodeIdChangeTakesEffectAfterStoreAndReset) {
  openDevices(QStringLiteral("3=M7X"));
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(3, err, mPrompter));
  ASSERT_EQ(mDMU.SetNodeID(12), 0);
  ASSERT_EQ(mDMU.StoreParameters(err), 0);
  ASSERT_EQ(mDMU.ResetNode(), 0u);
  EXPECT_TRUE(mDMU.Connect(12, err, mPrompter));
  EXPECT_EQ(mDMU.DMUType(), dtM7X);
  EXPECT_FALSE(mDMU.Connect(3, err, mPrompter));
}

TEST_F(SimTransmittersTest, MemoryRoundTripsPerType) {
  openDevices(QStringLiteral("1=TXA,rev=02.00;2=TXB;3=M7X"));
  const struct {
    uint8_t node;
    tMemoryType memory;
    uint8_t address;
  } cases[] = {{1, mtAWE_EEPROM, 0xF0},
               {1, mtISE_EEPROM, 0xF0},
               {2, mtEEPROM, 0xF0},
               {3, mtEEPROM, 0xF0},
               {3, mtFLASH, 0xF0}};
  for (const auto& c : cases) {
    uint32_t err = 0;
    ASSERT_TRUE(mDMU.Connect(c.node, err, mPrompter));
    ASSERT_EQ(mDMU.WriteMemory(c.memory, c.address, 0x5A, err), 0) << int(c.node) << " " << int(c.memory);
    // Starts at a value other than 0x5A, so a read that reports success without filling it in
    // still fails the test.
    uint8_t v = 0;
    ASSERT_EQ(mDMU.ReadMemory(c.memory, c.address, v, err), 0);
    EXPECT_EQ(v, 0x5A) << int(c.node) << " " << int(c.memory);
  }
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
}

TEST_F(SimTransmittersTest, TXAAcceptsTheCalibrationAccessCode) {
  openDevices(QStringLiteral("1=TXA,rev=02.00"));
  uint32_t err = 0, data = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  EXPECT_EQ(mDMU.WriteCalibrationAccessCode(data, err), 0);
  // Starts away from the expected 0.0, so the zero must come from the call.
  double offset = 1.0;
  EXPECT_EQ(mDMU.GetInputOffsetInBar(offset, err), 0);
  EXPECT_DOUBLE_EQ(offset, 0.0);
}

TEST_F(SimTransmittersTest, J1939SwitchOpensTheServiceMode) {
  openDevices(QStringLiteral("4=CRVJ1939;5=6400J1939"));
  for (uint8_t node : {4, 5}) {
    // Type and node are set by hand because a node in J1939 mode answers no SDO from which a
    // connect could identify it.
    mDMU.setDMUType(node == 4 ? dtCRV_J1939 : dt6400_J1939);
    mDMU.mNodeID = node;
    uint32_t err = 0, data = 0;
    EXPECT_EQ(mDMU.GetPressureValueDigit(data, err), 3) << int(node);  // no SDO in J1939 mode
    EXPECT_TRUE(mDMU.SwitchJ1939toCANopen()) << int(node);
    // The same read that failed before the switch now succeeds, so the difference comes from the
    // switch alone.
    EXPECT_EQ(mDMU.GetPressureValueDigit(data, err), 0) << int(node);
    EXPECT_EQ(mDMU.GetPressureADValue(data, err), 0) << int(node);
  }
}

}  // namespace
