#include <bit>
#include <stdexcept>

#include "SimTransmitterBus.h"
#include "device/AccessCodes.h"

namespace {

using StorageBus = SimTransmitterBus;

uint8_t nmtReset(tCANopenPEAK& master, uint8_t nodeId) {
  master.mNodeID = nodeId;
  return uint8_t(master.ResetNode());
}

// Event timer and customer offset: unstored changes are lost at a reset, stored ones survive,
// "load" brings the factory values back at the next reset.
TEST_F(StorageBus, SaveKeepsSettingsAcrossResetAndLoadRestoresFactory) {
  openBus(QStringLiteral("1=TXB;2=TXA;3=M7X"));
  const uint32_t kSave = 0x65766173, kLoad = 0x64616F6C;
  for (uint8_t id = 1; id <= 3; ++id) {
    SCOPED_TRACE(int(id));
    uint32_t v = 500;
    ASSERT_EQ(write(id, 0x1800, 5, v), SDO_OK);
    nmtReset(mAdapter, id);
    EXPECT_EQ(read(id, 0x1800, 5), 1000u);  // not stored: lost

    v = 500;
    ASSERT_EQ(write(id, 0x1800, 5, v), SDO_OK);
    v = kSave;
    ASSERT_EQ(write(id, 0x1010, 1, v, 4), SDO_OK);
    nmtReset(mAdapter, id);
    EXPECT_EQ(read(id, 0x1800, 5), 500u);

    v = kLoad;
    ASSERT_EQ(write(id, 0x1011, 1, v, 4), SDO_OK);
    EXPECT_EQ(read(id, 0x1800, 5), 500u);  // effective at the reset
    nmtReset(mAdapter, id);
    EXPECT_EQ(read(id, 0x1800, 5), 1000u);
  }
  // A wrong signature is refused.
  uint32_t v = 0x12345678;
  EXPECT_EQ(write(1, 0x1010, 1, v, 4), SDO_ABORT);

  // Customer offset of the TX-B (float times 10^3): stored in the EEPROM cells 0xC3..0xC6 in bar.
  OnSim([&] { transmitter(1)->setAppliedPressureBar(2.0); });
  v = std::bit_cast<uint32_t>(500.0f);  // 0.5 bar
  ASSERT_EQ(write(1, 0x6124, 1, v), SDO_OK);
  EXPECT_NEAR(std::bit_cast<float>(read(1, 0x6130, 1)), 1500.0f, 0.01f);
  v = kSave;
  ASSERT_EQ(write(1, 0x1010, 1, v, 4), SDO_OK);
  const uint32_t offsetBits = OnSim([this] {
    return transmitter(1)->memoryByte(0, 0xC3) | transmitter(1)->memoryByte(0, 0xC4) << 8 |
           transmitter(1)->memoryByte(0, 0xC5) << 16 | uint32_t(transmitter(1)->memoryByte(0, 0xC6)) << 24;
  });
  EXPECT_EQ(std::bit_cast<float>(offsetBits), 0.5f);
  nmtReset(mAdapter, 1);
  EXPECT_NEAR(std::bit_cast<float>(read(1, 0x6130, 1)), 1500.0f, 0.01f);
  // The customer-adjustment reset writes zeros into the offset cells: neutral after the next reset.
  for (uint8_t sub = 0xC3; sub <= 0xC6; ++sub) {
    v = 0;
    ASSERT_EQ(write(1, 0x20FF, sub, v), SDO_OK);
  }
  nmtReset(mAdapter, 1);
  EXPECT_NEAR(std::bit_cast<float>(read(1, 0x6130, 1)), 2000.0f, 0.01f);
}

TEST_F(StorageBus, NodeIdAndBitRateChangeAtReset) {
  openBus(QStringLiteral("1=TXB;2=TXA;3=M7X"));
  mAdapter.mTimeout = 30;
  // TX-B: 0x2320/0x2321.
  uint32_t v = 10;
  ASSERT_EQ(write(1, 0x2320, 0, v), SDO_OK);
  v = 4;
  ASSERT_EQ(write(1, 0x2321, 0, v), SDO_OK);
  EXPECT_EQ(read(1, 0x1018, 1), 0x2E5u);  // still at its old ID
  nmtReset(mAdapter, 1);
  EXPECT_EQ(transmitter(10)->bitRateIndex(), 4);
  uint32_t data = 0, err = 0;
  mAdapter.mNodeID = 10;
  EXPECT_EQ(mAdapter.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_TIMEOUT);  // other bit rate
  mAdapter.Close();
  ASSERT_EQ(mAdapter.Init(4, 0, 0, 0), 0u);
  EXPECT_EQ(read(10, 0x1018, 1), 0x2E5u);
  mAdapter.Close();
  ASSERT_EQ(mAdapter.Init(3, 0, 0, 0), 0u);

  // TX-A: node ID in cell 0x44 of the AWE memory (subindex 0x45), bit rate in cell 0x43.
  EXPECT_EQ(read(2, 0x20FF, 0x45), 2u);
  EXPECT_EQ(read(2, 0x20FF, 0x44), 3u);
  v = 12;
  ASSERT_EQ(write(2, 0x20FF, 0x45, v), SDO_OK);
  nmtReset(mAdapter, 2);
  EXPECT_EQ(read(12, 0x1018, 1), 0x2E5u);

  // M-7*: only with the configuration access code.
  v = 13;
  EXPECT_EQ(write(3, 0x2320, 0, v, 1), SDO_ABORT);
  v = AccessCodes::kConfigurationAccessCode;
  ASSERT_EQ(write(3, 0x2200, 0, v, 4), SDO_OK);
  EXPECT_EQ(v, 0u);  // answered write: data bytes 0
  v = 13;
  ASSERT_EQ(write(3, 0x2320, 0, v, 1), SDO_OK);
  v = 0;
  ASSERT_EQ(write(3, 0x2200, 0, v, 4), SDO_OK);
  nmtReset(mAdapter, 3);
  EXPECT_EQ(read(13, 0x1018, 2), 7000u);
}

TEST_F(StorageBus, AccessCodesGuardMemoryAndCalibration) {
  openBus(QStringLiteral("2=TXA;3=M7X"));
  uint32_t v = 0x55;
  // M-7*: memory writes need the memory access code, not the configuration code.
  EXPECT_EQ(write(3, 0x20FF, 20, v, 1), SDO_ABORT);
  v = AccessCodes::kConfigurationAccessCode;
  ASSERT_EQ(write(3, 0x2200, 0, v, 4), SDO_OK);
  v = 0x55;
  EXPECT_EQ(write(3, 0x20FF, 20, v, 1), SDO_ABORT);
  v = 0x41424344;  // wrong code
  EXPECT_EQ(write(3, 0x2200, 0, v, 4), SDO_ABORT);
  v = AccessCodes::kMemoryAccessCode;
  ASSERT_EQ(write(3, 0x2200, 0, v, 4), SDO_OK);
  v = 0x55;
  EXPECT_EQ(write(3, 0x20FE, 20, v, 1), SDO_OK);
  v = 0;
  ASSERT_EQ(write(3, 0x2200, 0, v, 4), SDO_OK);
  v = 0x66;
  EXPECT_EQ(write(3, 0x20FE, 20, v, 1), SDO_ABORT);
  EXPECT_EQ(read(3, 0x20FE, 20), 0x55u);

  // TX-A: the input offset needs the calibration access code; the lock returns at a reset.
  v = 100;
  EXPECT_EQ(write(2, 0x9124, 1, v), SDO_ABORT);
  v = AccessCodes::kMemoryAccessCode;
  EXPECT_EQ(write(2, 0x2200, 0, v), SDO_ABORT);
  v = AccessCodes::kCalibrationAccessCode;
  ASSERT_EQ(write(2, 0x2200, 0, v), SDO_OK);
  v = 100;
  EXPECT_EQ(write(2, 0x9124, 1, v), SDO_OK);
  EXPECT_EQ(int32_t(read(2, 0x9130, 1)), -100);
  nmtReset(mAdapter, 2);
  v = 100;
  EXPECT_EQ(write(2, 0x9124, 1, v), SDO_ABORT);
}

// Calibration registers live in memory and act at the next reset (TX-A: also at an ISE reset).
TEST_F(StorageBus, CalibrationRegistersMoveTheFieldValue) {
  openBus(QStringLiteral("1=TXB;2=TXA,rev=01.09;3=M7X,range=0..10"));
  for (uint8_t id = 1; id <= 3; ++id) transmitter(id)->setAppliedPressureBar(0.0);
  const uint32_t ka = std::bit_cast<uint32_t>(4100.0f);  // KA + 100: 50 counts higher
  for (int i = 0; i < 4; ++i) {
    uint32_t b = ka >> (8 * i) & 0xFF;
    ASSERT_EQ(write(1, 0x20FF, uint8_t(65 + i), b), SDO_OK);
  }
  EXPECT_EQ(read(1, 0x7100, 1), 10000u);
  nmtReset(mAdapter, 1);
  EXPECT_EQ(read(1, 0x7100, 1), 10050u);

  // TX-A ZS: high byte at 0x20FE/13, low byte at /14.
  EXPECT_EQ(read(2, 0x20FE, 13) << 8 | read(2, 0x20FE, 14), 20000u);
  uint32_t hi = 20100 >> 8, lo = 20100 & 0xFF;
  ASSERT_EQ(write(2, 0x20FE, 13, hi), SDO_OK);
  ASSERT_EQ(write(2, 0x20FE, 14, lo), SDO_OK);
  uint32_t any = 0;
  ASSERT_EQ(write(2, 0x20FD, 0, any), SDO_OK);
  EXPECT_EQ(read(2, 0x7100, 1), 10050u);

  // M-7* ZS: signed 16 bit in the flash, low byte at 118.
  EXPECT_EQ(read(3, 0x20FE, 118) | read(3, 0x20FE, 119) << 8, 20000u);
  EXPECT_EQ(read(3, 0x9100, 1), 10000u);
}

TEST_F(StorageBus, AutozeroAndTwoPointScaling) {
  openBus(QStringLiteral("1=TXB,range=0..10;3=M7X,range=0..10"));
  // Autozero: the applied pressure becomes the range start.
  OnSim([&] { transmitter(3)->setAppliedPressureBar(0.3); });
  uint32_t v = 0x6F72657A;
  ASSERT_EQ(write(3, 0x6125, 1, v, 4), SDO_OK);
  EXPECT_NEAR(std::bit_cast<float>(read(3, 0x6130, 1)), 0.0f, 1e-4f);
  EXPECT_NEAR(std::bit_cast<float>(read(3, 0x6124, 1)), 0.3f, 1e-4f);

  // Two points: the device reads 0.1 bar too much at both ends.
  OnSim([&] { transmitter(1)->setAppliedPressureBar(0.1); });
  v = std::bit_cast<uint32_t>(0.0f);
  ASSERT_EQ(write(1, 0x6121, 1, v), SDO_OK);
  OnSim([&] { transmitter(1)->setAppliedPressureBar(9.9); });
  v = std::bit_cast<uint32_t>(9800.0f);
  ASSERT_EQ(write(1, 0x6123, 1, v), SDO_OK);
  OnSim([&] { transmitter(1)->setAppliedPressureBar(5.0); });
  EXPECT_NEAR(std::bit_cast<float>(read(1, 0x6130, 1)), 4900.0f, 0.5f);
}

TEST_F(StorageBus, AutoOperationalAndRemoteRequestedPdo) {
  openBus(QStringLiteral("1=TXB"));
  uint32_t v = 1;
  ASSERT_EQ(write(1, 0x2330, 0, v), SDO_OK);
  v = 0x65766173;
  ASSERT_EQ(write(1, 0x1010, 1, v, 4), SDO_OK);
  nmtReset(mAdapter, 1);
  EXPECT_EQ(OnSim([this] { return node(1)->nmtState(); }), sim::SimCanOpenNode::NmtState::Operational);
  OnSim([&] { transmitter(1)->setAppliedPressureBar(10.0); });
  CanMsg rtr;
  rtr.Id = 0x181;
  rtr.MsgType = MSGTYPE_RTR;
  rtr.Len = 4;
  ASSERT_EQ(mAdapter.WriteFrame(rtr), 0u);
  CanMsg pdo;
  ASSERT_TRUE(
      mAdapter.WaitForFrame([](const CanMsg& m) { return m.Id == 0x181 && m.MsgType == 0; }, 100, pdo));
  // The PDO carries what its mapping names: the pressure object 0x6130/1, as an upload reads it.
  EXPECT_EQ(pdo.Len, 4);
  EXPECT_EQ(uint32_t(pdo.Data[0] | pdo.Data[1] << 8 | pdo.Data[2] << 16 | uint32_t(pdo.Data[3]) << 24),
            read(1, 0x6130, 1));
}

TEST_F(StorageBus, J1939ServiceKeyAndLss) {
  openBus(QStringLiteral("8=CRVJ1939;1=TXB"));
  mAdapter.mTimeout = 20;
  uint32_t data = 0, err = 0;
  mAdapter.mNodeID = 8;
  EXPECT_EQ(mAdapter.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_TIMEOUT);  // J1939 mode
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(mAdapter.RW_Object(atRead, 0x2000, uint8_t(AccessCodes::kJ1939ServiceKey[i]), data, err, 0),
              SDO_TIMEOUT);
  EXPECT_EQ(mAdapter.RW_Object(atRead, 0x2000, uint8_t(AccessCodes::kJ1939ServiceKey[3]), data, err, 0),
            SDO_OK);
  EXPECT_EQ(read(8, 0x1018, 1), 0x2E5u);

  // LSS: switch mode selective with the TX-B's identity, then inquire its serial number.
  const uint32_t identity[] = {0x2E5, 2100, 0x00010005, 2100001};
  for (int i = 0; i < 4; ++i) {
    CanMsg m;
    m.Id = 0x7E5;
    m.Len = 8;
    m.Data[0] = uint8_t(0x40 + i);
    for (int b = 0; b < 4; ++b) m.Data[1 + b] = uint8_t(identity[i] >> (8 * b));
    ASSERT_EQ(mAdapter.WriteFrame(m), 0u);
  }
  CanMsg answer;
  ASSERT_TRUE(mAdapter.WaitForFrame([](const CanMsg& m) { return m.Id == 0x7E4; }, 100, answer));
  EXPECT_EQ(answer.Data[0], 0x44);
  CanMsg inquire;
  inquire.Id = 0x7E5;
  inquire.Len = 8;
  inquire.Data[0] = 0x5D;
  ASSERT_EQ(mAdapter.WriteFrame(inquire), 0u);
  ASSERT_TRUE(mAdapter.WaitForFrame([](const CanMsg& m) { return m.Id == 0x7E4; }, 100, answer));
  EXPECT_EQ(answer.Data[0], 0x5D);
  EXPECT_EQ(uint32_t(answer.Data[1] | answer.Data[2] << 8 | answer.Data[3] << 16), 2100001u);
}

TEST(SimDevicesList, BadEntriesAreRefused) {
  const char* lists[] = {
      "1=TXB,range=5..1", "1=TXB,range=0-10", "1=TXB,unit=furlong", "1=TXA,rev=2", "1=TXB,bogus",
      "1=NOPE",           "1=TXB,serial=x",   "1=M7X,pressure=abc", "1=TXB;1=TXA", "0=TXB"};
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    EXPECT_THROW(sim::Simulation::instance().configure(QString::fromLatin1(list)), std::invalid_argument);
  }
  sim::Simulation::instance().configure(
      QStringLiteral("1=TXB,range=-1..25,unit=psi,serial=77,pressure=1,abs,silent"));
  auto* t = dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(1));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->setup().serial, 77u);
  EXPECT_DOUBLE_EQ(t->appliedPressureBar(), 1.0);
  EXPECT_TRUE(t->faults().silent);
  sim::Simulation::instance().clear();
}

}  // namespace
