// The EEPROM write list and the customer test "Lanter" against simulated TX-B transmitters, with
// foreign and babbling traffic on the bus.
#include <gtest/gtest.h>

#include "common/TResourceHandler.h"
#include "device/DeviceErrorText.h"
#include "eeprom/tCustomerTest.h"
#include "eeprom/tEepromWriteList.h"
#include "sim/transmitters/SimTransmitter.h"
#include "unit/device/DeviceTestSupport.h"

namespace {

// Another node that speaks up at every NMT start: its data frame reaches the master between the start
// and the remote request's answer.
class Chatter : public sim::SimEndpoint {
 public:
  Chatter(sim::SimBus& bus, uint32_t bitRate) : mBus(bus) {
    setBitRate(bitRate);
    mBus.attach(this);
  }
  ~Chatter() override { mBus.detach(this); }
  void receive(const CanMsg& msg) override {
    if (msg.Id != 0 || msg.Data[0] != 0x01) return;
    CanMsg m;
    m.Id = 0x1C2;
    m.Len = 4;
    m.Data[0] = 0xDE;
    m.Data[1] = 0xAD;
    mBus.send(this, m);
  }

 private:
  sim::SimBus& mBus;
};

class CustomerToolsTest : public DeviceBusFixture {
 protected:
  void SetUp() override {
    DeviceBusFixture::SetUp();
    ResourceHandler.mLanguageId = 0;
  }
  void TearDown() override {
    ResourceHandler.mLanguageId = 1;
    DeviceBusFixture::TearDown();
  }
  sim::SimTransmitter& device(uint8_t id) { return *dynamic_cast<sim::SimTransmitter*>(node(id)); }
  // A TX-B configured for the customer: 0xFD in the three cells, and a PDO carrying 34 12 05 80.
  void configure(uint8_t id, uint8_t at1E = 0xFD) {
    OnSim([&] {
      sim::SimTransmitter& d = device(id);
      d.setMemoryByte(0, 0x01, 0xFD);
      d.setMemoryByte(0, 0x1E, at1E);
      d.setMemoryByte(0, 0x8A, 0xFD);
      d.define(0x2500, 0, 0x80051234, 4, sim::SimCanOpenNode::Access::ReadOnly);
      d.setValue(0x1A00, 1, 0x25000020);
    });
  }
  // Starts a node and lets it send its PDO every 5 ms.
  void sendPdosFrom(uint8_t id) {
    tCANopenPEAK master;
    master.mNodeID = id;
    master.StartNode();
    uint32_t period = 5, err = 0;
    ASSERT_EQ(master.RW_Object(atWrite, 0x1800, 5, period, err, 2), SDO_OK);
  }
  QStringList run(uint8_t id) {
    mDMU.set(dtTXB, id);
    return tCustomerTest(mDMU, mPrompter).Run();
  }
};

TEST_F(CustomerToolsTest, ConfiguredDeviceShowsItsOwnPdoAmidForeignTraffic) {
  openDevices(QStringLiteral("1=TXB,foreign=2;2=TXB,pressure=5"));
  configure(1);
  sendPdosFrom(2);
  Chatter chatter(sim::Simulation::instance().bus(), OnSim([this] { return node(1)->bitRate(); }));
  const QStringList expected = {QStringLiteral("Adr. 0x01: 0xFD"),        QStringLiteral("Adr. 0x1E: 0xFD"),
                                QStringLiteral("Adr. 0x8A: 0xFD"),        QString(),
                                QStringLiteral("Programmierung ist OK!"), QStringLiteral("PDO:     0x1234"),
                                QStringLiteral("Counter: 0x05"),          QStringLiteral("Status:  0x80")};
  EXPECT_EQ(run(1), expected);
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  // The remote request goes out as a remote frame of four bytes on the PDO's identifier.
  const std::vector<CanMsg> frames = mSpy->seen();
  const auto rtr =
      std::find_if(frames.begin(), frames.end(), [](const CanMsg& m) { return m.MsgType == MSGTYPE_RTR; });
  ASSERT_NE(rtr, frames.end());
  EXPECT_EQ(rtr->Id, 0x181u);
  EXPECT_EQ(rtr->Len, 4);
}

TEST_F(CustomerToolsTest, WrongCellFailsWithoutAnErrorBox) {
  openDevices(QStringLiteral("1=TXB"));
  configure(1, 0xFF);
  const QStringList lines = run(1);
  EXPECT_EQ(lines.at(1), QStringLiteral("Adr. 0x1E: 0xFF"));
  EXPECT_EQ(lines.at(4), QStringLiteral("Programmierung ist fehlerhaft!"));
  EXPECT_EQ(lines.at(5), QStringLiteral("PDO:     0x1234"));
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
}

TEST_F(CustomerToolsTest, AbsentNodeShowsDashesAndZerosDespiteBabbleAndOtherPdos) {
  // Node 2 babbles, node 1 sends its PDOs: none of it answers node 9's remote request.
  openDevices(QStringLiteral("1=TXB,pressure=5;2=TXB,babble"));
  sendPdosFrom(1);
  const QStringList lines = run(9);
  EXPECT_EQ(lines,
            (QStringList{QStringLiteral("Adr. 0x01: 0x--"), QStringLiteral("Adr. 0x1E: 0x--"),
                         QStringLiteral("Adr. 0x8A: 0x--"), QString(),
                         QStringLiteral("Programmierung ist fehlerhaft!"), QStringLiteral("PDO:     0x0000"),
                         QStringLiteral("Counter: 0x00"), QStringLiteral("Status:  0x00")}));
  EXPECT_EQ(mPrompter.texts(), (QStringList{QStringLiteral("Fehler beim Lesen der Adr. 0x01!"),
                                            QStringLiteral("Fehler beim Lesen der Adr. 0x1E!"),
                                            QStringLiteral("Fehler beim Lesen der Adr. 0x8A!")}));
  EXPECT_EQ(mPrompter.mShown.front().kind, IPrompter::Kind::Error);

  // Node ID 0 would start every node: refused before anything is sent.
  mSpy->clear();
  EXPECT_THROW(run(0), eSendaro);
  const std::vector<CanMsg> frames = mSpy->seen();
  EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const CanMsg& m) { return m.Id == 0; }));
}

TEST_F(CustomerToolsTest, WriteListSkipsIncompleteRowsAndChecksEveryCellFirst) {
  openDevices(QStringLiteral("1=TXB;2=TXA"));
  auto written = [this] {
    QList<int> cells;
    for (const CanMsg& m : mSpy->requestsTo(1))
      if (m.Data[0] == 0x22 && IndexOf(m) == 0x20FF) cells << m.Data[3];
    return cells;
  };
  mDMU.set(dtTXB, 1);
  const QList<tEepromWriteRow> rows = {{QStringLiteral("C0"), QStringLiteral("5A")},
                                       {QStringLiteral("C1"), QString()},
                                       {QString(), QStringLiteral("77")},
                                       {QStringLiteral("C3"), QStringLiteral("1")}};
  EXPECT_TRUE(tEepromWriteList(mDMU, mPrompter).Write(rows).isEmpty());
  EXPECT_EQ(written(), (QList<int>{0xC0, 0xC3}));
  EXPECT_EQ(OnSim([this] { return device(1).memoryByte(0, 0xC0); }), 0x5A);
  EXPECT_EQ(OnSim([this] { return device(1).memoryByte(0, 0xC3); }), 0x01);
  EXPECT_TRUE(mPrompter.mShown.isEmpty());

  // A cell that is not a hexadecimal byte stops the list before its first pair is written.
  mSpy->clear();
  for (const char* bad : {"G1", "100"}) {
    QList<tEepromWriteRow> badRows = rows;
    badRows.append({QStringLiteral("C4"), QString::fromLatin1(bad)});
    EXPECT_THROW(tEepromWriteList(mDMU, mPrompter).Write(badRows), eSendaro) << bad;
  }
  EXPECT_TRUE(written().isEmpty());

  // A device outside the TX-B family gets nothing.
  mDMU.set(dtTXA, 2);
  EXPECT_TRUE(tEepromWriteList(mDMU, mPrompter).Write(rows).isEmpty());
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("Momentan nur TX-B!")});
  EXPECT_TRUE(mSpy->requestsTo(2).empty());

  // A pair that cannot be written gives its error line; the next pair follows.
  mDMU.set(dtTXB, 9);
  const QString timeout = DeviceErrorText(SDO_TIMEOUT, 0, 0, 9);
  EXPECT_EQ(tEepromWriteList(mDMU, mPrompter).Write(rows), (QStringList{timeout, timeout}));
}

}  // namespace
