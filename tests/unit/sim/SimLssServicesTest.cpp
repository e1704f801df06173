// The LSS slave of the simulated transmitters: the configuration services answer with their
// confirmations, configured settings take effect at "activate bit timing" or the next reset, and
// "store configuration" puts them into the cells the transmitter starts from.
#include <optional>

#include "SimTransmitterBus.h"

namespace {

class SimLss : public SimTransmitterBus {
 protected:
  // Sends an LSS request and returns the answer with the same command specifier, if one comes.
  std::optional<CanMsg> lss(uint8_t cs, uint8_t b1 = 0, uint8_t b2 = 0) {
    CanMsg m;
    m.Id = 0x7E5;
    m.Len = 8;
    m.Data[0] = cs;
    m.Data[1] = b1;
    m.Data[2] = b2;
    EXPECT_EQ(mAdapter.WriteFrame(m), 0u);
    CanMsg answer;
    if (!mAdapter.WaitForFrame([cs](const CanMsg& a) { return a.Id == 0x7E4 && a.Data[0] == cs; }, 50,
                               answer))
      return std::nullopt;
    return answer;
  }
  // The error code of a confirmation, or -1 when none came.
  int confirmation(uint8_t cs, uint8_t b1 = 0, uint8_t b2 = 0) {
    const auto a = lss(cs, b1, b2);
    return a ? a->Data[1] : -1;
  }
};

TEST_F(SimLss, ConfigurationServicesConfirmAndStoreIntoTheDeviceCells) {
  const struct {
    const char* devices;
    int nodeCell;
    int rateCell;
  } cases[] = {{"1=TXB", 0x81, 0x82}, {"1=TXA", 0x44, 0x43}, {"1=M7X", 0x81, 0x82}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    openBus(QString::fromLatin1(c.devices));
    EXPECT_EQ(confirmation(0x11, 9), -1);  // only in configuration mode
    lss(0x04, 1);                          // switch mode global: configuration

    EXPECT_EQ(confirmation(0x11, 0), 1);  // node ID out of range
    EXPECT_EQ(confirmation(0x11, 128), 1);
    EXPECT_EQ(confirmation(0x11, 9), 0);
    EXPECT_EQ(confirmation(0x13, 1, 0), 1);  // no such table
    EXPECT_EQ(confirmation(0x13, 0, 8), 1);  // 10 kbit/s
    EXPECT_EQ(confirmation(0x13, 0, 9), 1);  // automatic bit-rate detection
    EXPECT_EQ(confirmation(0x13, 0, 4), 0);  // 125 kbit/s
    sim::SimTransmitter* t = transmitter(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(OnSim([&] { return t->memoryByte(0, c.nodeCell); }), 1);  // configured, not stored
    EXPECT_EQ(OnSim([&] { return t->memoryByte(0, c.rateCell); }), 3);

    EXPECT_EQ(confirmation(0x17), 0);
    EXPECT_EQ(OnSim([&] { return t->memoryByte(0, c.nodeCell); }), 9);
    EXPECT_EQ(OnSim([&] { return t->memoryByte(0, c.rateCell); }), 4);
    EXPECT_EQ(OnSim([&] { return t->nodeId(); }), 1);  // the node ID waits for the reset

    lss(0x15, 10);  // activate bit timing, 10 ms switch delay: the node leaves the 250 kbit/s bus
    EXPECT_EQ(OnSim([&] { return t->bitRateIndex(); }), 4);
    uint32_t data = 0, err = 0;
    mAdapter.mNodeID = 1;
    mAdapter.mTimeout = 20;
    EXPECT_EQ(mAdapter.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_TIMEOUT);

    OnSim([&] { t->powerCycle(); });  // starts from its memory
    EXPECT_EQ(OnSim([&] { return t->nodeId(); }), 9);
    EXPECT_EQ(OnSim([&] { return t->bitRateIndex(); }), 4);
    TearDown();
  }
}

TEST_F(SimLss, ConfiguredNodeIdLastsUntilThePowerGoes) {
  openBus(QStringLiteral("1=TXB"));
  sim::SimTransmitter* t = transmitter(1);
  lss(0x04, 1);
  EXPECT_EQ(confirmation(0x11, 9), 0);
  lss(0x04, 0);  // back to operation: the new node ID waits for the reset
  EXPECT_EQ(read(1, 0x1018, 1), 0x2E5u);

  for (const uint8_t id : {uint8_t(1), uint8_t(9)}) {  // NMT reset node, then again under the new ID
    mAdapter.mNodeID = id;
    ASSERT_EQ(mAdapter.ResetNode(), 0u);
    EXPECT_EQ(OnSim([&] { return t->nodeId(); }), 9);
    EXPECT_EQ(read(9, 0x1018, 1), 0x2E5u);
  }
  OnSim([&] { t->powerCycle(); });  // never stored: the node starts with its stored node ID
  EXPECT_EQ(OnSim([&] { return t->nodeId(); }), 1);
  EXPECT_EQ(read(1, 0x1018, 1), 0x2E5u);
}

}  // namespace
