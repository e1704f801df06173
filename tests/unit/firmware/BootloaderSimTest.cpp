// The simulated bootloader of every simulated transmitter: entering and leaving it, its memories.
#include <gtest/gtest.h>

#include "SimBusFixture.h"
#include "firmware/BootloaderProtocol.h"

namespace {

class BootloaderSim : public SimBusFixture {
 protected:
  void SetUp() override { openBus(QStringLiteral("1=TXB")); }
  sim::SimBootloader& device() { return node(1)->bootloader(); }
  // The bootloader's state, looked at while the bus thread stands still.
  bool running() {
    return OnSim([this] { return device().running(); });
  }
  uint8_t flag() {
    return OnSim([this] { return device().flag(); });
  }
  uint8_t memory(uint32_t address) {
    return OnSim([&] { return device().read(address); });
  }
  void powerCycle() {
    OnSim([this] { node(1)->powerCycle(); });
  }
  uint8_t readSdo(uint32_t& data) {
    uint32_t canErr = 0;
    mAdapter.mNodeID = 1;
    mAdapter.mTimeout = 30;
    return mAdapter.RW_Object(atRead, 0x1018, 1, data, canErr, 0);
  }
  void writeBlock(uint32_t pointer, uint8_t control, const uint8_t (&data)[8]) {
    uint32_t canErr = 0;
    ASSERT_EQ(mProtocol.SetControlByte(pointer, control, canErr), SDO_OK);
    ASSERT_EQ(mProtocol.SetDataBytes(data, canErr), SDO_OK);
  }

  tBootloaderProtocol mProtocol{mAdapter};
};

TEST_F(BootloaderSim, FlagAndResetStartTheBootloaderAndAPowerCycleWithFlagZeroLeavesIt) {
  uint32_t data = 0xFF, canErr = 0;
  mAdapter.mNodeID = 1;
  ASSERT_EQ(mAdapter.RW_Object(atWrite, 0x20FF, 0xFF, data, canErr, 0), SDO_OK);
  EXPECT_EQ(flag(), 0xFF);
  EXPECT_FALSE(running());  // only the next start looks at the flag

  FrameRecorder rec(sim::Simulation::instance().bus());
  ASSERT_EQ(mAdapter.ResetNode(), 0u);
  EXPECT_TRUE(running());
  EXPECT_EQ(rec.seen().size(), 1u);  // the reset request; the bootloader sends no boot-up message
  EXPECT_EQ(readSdo(data), SDO_TIMEOUT);
  EXPECT_EQ(mAdapter.ResetNode(), 0u);  // NMT is not heard either
  EXPECT_TRUE(running());

  powerCycle();  // flag still 0xFF: the bootloader again
  EXPECT_TRUE(running());

  writeBlock(0xF000F8, cbProgram, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  EXPECT_EQ(flag(), 0x00);
  EXPECT_TRUE(running());  // until the next power cycle
  powerCycle();
  EXPECT_FALSE(running());
  EXPECT_EQ(readSdo(data), SDO_OK);
}

TEST_F(BootloaderSim, MemoriesAndTheirRules) {
  OnSim([this] { device().enter(); });
  const uint8_t zeros[8] = {};
  const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  const uint8_t bootBlock = memory(0x01F8);

  writeBlock(0x0001F8, cbProgram, bytes);  // boot block: never written
  EXPECT_EQ(memory(0x01F8), bootBlock);

  writeBlock(0x000200, cbProgram, zeros);                  // erase the row, then clear every bit
  writeBlock(0x000200, cbProgram & ~cbAUTO_ERASE, bytes);  // without erase flash keeps cleared bits
  EXPECT_EQ(memory(0x0200), 0x00);
  writeBlock(0x000200, cbProgram, bytes);
  EXPECT_EQ(memory(0x0200), 0x11);
  EXPECT_EQ(memory(0x0207), 0x88);
  EXPECT_EQ(memory(0x0208), 0xFF);  // the rest of the erased row

  writeBlock(0x000300, cbAUTO_ERASE | cbAUTO_INC | cbACK, bytes);  // no WRITE_UNLOCK: nothing written
  EXPECT_NE(memory(0x0300), 0x11);

  writeBlock(0x300000, cbProgram, bytes);
  EXPECT_EQ(memory(0x300007), 0x88);
  writeBlock(0xF00000, cbProgram, bytes);
  EXPECT_EQ(memory(0xF00000), 0x11);

  uint32_t canErr = 0;
  uint8_t got[8];
  ASSERT_EQ(mProtocol.SetControlByte(0x300000, cbVerify, canErr), SDO_OK);
  ASSERT_EQ(mProtocol.GetDataBytes(got, canErr), SDO_OK);
  EXPECT_TRUE(std::equal(bytes, bytes + 8, got));
}

TEST_F(BootloaderSim, DevicesListOptions) {
  sim::Simulation::instance().configure(
      QStringLiteral("1=TXB,bootloader,bootsilent=0x400,bootcorrupt=0x203:0x7E"));
  EXPECT_TRUE(running());
  const sim::SimBootloaderFaults faults = OnSim([this] { return device().faults(); });
  EXPECT_EQ(faults.silentFrom, 0x400);
  EXPECT_EQ(faults.corruptAt, 0x203);
  EXPECT_EQ(faults.corruptValue, 0x7E);
  EXPECT_THROW(sim::Simulation::instance().configure(QStringLiteral("1=TXB,bootsilent=nowhere")),
               std::invalid_argument);
}

}  // namespace
