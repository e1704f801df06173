/*
 * Checks what the simulated transmitters report about themselves over SDO: identity, device name,
 * unit, pressure reference and measured value. Each test opens a bus from a device list, applies a
 * pressure in bar where it needs one, and reads objects back. The bus must be open before a node
 * is addressed.
 */
#include <bit>
#include <cmath>

#include "SimTransmitterBus.h"

namespace {

// Packs the first character into the lowest byte, the order in which an SDO answer carries text:
// "TXB0" gives 0x30425854. The casts to uint8_t keep a negative char from setting the higher
// bytes.
uint32_t text4(const char* s) {
  return uint8_t(s[0]) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

TEST_F(SimTransmitterBus, DemoBusIdentityAndDeviceNames) {
  openBus(QString());
  struct Case {
    uint8_t node;
    const char* type;
    uint32_t vendor;
    const char* name;  // nullptr: no device name
  };
  const Case cases[] = {{1, "TXB", 0x2E5, "TXB0"},    {2, "TXA", 0x2E5, "TXA0"},  {3, "M7X", 0x2E5, "M-7X"},
                        {4, "TXAV1", 0x2E5, nullptr}, {5, "5100", 0x3C9, "5100"}, {6, "6400", 0x3C9, "6400"},
                        {7, "FOREIGN", 0x123, "IO16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_NE(node(c.node), nullptr);
    EXPECT_EQ(node(c.node)->typeName(), QString::fromLatin1(c.type));
    EXPECT_EQ(read(c.node, 0x1018, 1), c.vendor);
    if (c.name) {
      EXPECT_EQ(read(c.node, 0x1008, 0), text4(c.name));
    } else {
      // The raw call is needed because read() fails the test on an abort, which is the expected
      // answer here.
      uint32_t data = 0, err = 0;
      mAdapter.mNodeID = c.node;
      EXPECT_EQ(mAdapter.RW_Object(atRead, 0x1008, 0, data, err, 0), SDO_ABORT);
    }
  }
  EXPECT_EQ(read(2, 0x1018, 3), 0x00020000u);
  EXPECT_EQ(read(1, 0x1018, 4), 2100001u);
}

TEST_F(SimTransmitterBus, PressureObjectFollowsAppliedPressure) {
  // range= counts in the device's own unit, the applied pressure in bar: node 3 ends at 300 psi
  // and shows 2.5 bar as about 36.26.
  openBus(
      QStringLiteral("1=TXB,range=0..10,unit=bar;2=TXA,rev=02.00,range=0..16;3=M7X,unit=psi,range=0..300;"
                     "4=TXAV1;5=6400,range=0..100,unit=bar,dec=1"));
  for (uint8_t id = 1; id <= 5; ++id) transmitter(id)->setAppliedPressureBar(2.5);
  // TX-B: float times 10^decimals, 0x6132 = 3 for a 0..10 range.
  EXPECT_EQ(read(1, 0x6132, 1), 3u);
  // The upload returns the float's bit pattern, so it is reinterpreted, not converted: 2.5 bar
  // times 10^3 is 2500.
  EXPECT_NEAR(std::bit_cast<float>(read(1, 0x6130, 1)), 2500.0f, 0.01f);
  EXPECT_EQ(read(1, 0x6131, 1), 0x004E0000u);
  EXPECT_NEAR(std::bit_cast<float>(read(1, 0x6149, 1)), 10000.0f, 0.01f);
  // TX-A: signed integer times 10^decimals.
  EXPECT_EQ(read(2, 0x6132, 1), 3u);
  EXPECT_EQ(int32_t(read(2, 0x9130, 1)), 2500);
  EXPECT_EQ(int32_t(read(2, 0x9149, 1)), 16000);
  EXPECT_EQ(read(2, 0x9130, 2), 2250u);  // 22.5 degrees
  // M-7*: plain float in psi.
  EXPECT_NEAR(std::bit_cast<float>(read(3, 0x6130, 1)), 2.5f * 14.50377f, 0.001f);
  EXPECT_EQ(read(3, 0x6131, 1), 0x00AB0000u);
  EXPECT_EQ(std::bit_cast<float>(read(3, 0x6149, 1)), 300.0f);
  // TX-A V1: unit code in byte 1, pressure reference in 0x2001, no temperature.
  EXPECT_EQ(read(4, 0x6131, 1), 0x00004E00u);
  EXPECT_EQ(read(4, 0x2001, 0), 0x80u);
  // dec= overrides the decimal-point position.
  EXPECT_NEAR(std::bit_cast<float>(read(5, 0x6130, 1)), 25.0f, 0.001f);

  // Field value: 10000 at range start, 60000 at range end.
  OnSim([&] { transmitter(1)->setAppliedPressureBar(10.0); });
  EXPECT_EQ(read(1, 0x7100, 1), 60000u);
  OnSim([&] { transmitter(3)->setAppliedPressureBar(0.0); });
  EXPECT_EQ(read(3, 0x9100, 1), 10000u);
}

TEST_F(SimTransmitterBus, PressureReferenceAndUnitsByOption) {
  openBus(QStringLiteral(
      "1=TXB,abs;2=TXB;3=TXA,abs;4=M7X;5=TXA,rev=01.09;6=TXB,unit=kN;7=TXA,unit=Pa,range=0..100000"));
  // The code for a reference differs by type: with abs the TXB reads 1 but the TXA 0, which on a
  // TXB means abs was not given.
  EXPECT_EQ(read(1, 0x2302, 0), 0x01u);
  EXPECT_EQ(read(2, 0x2302, 0), 0x00u);
  EXPECT_EQ(read(3, 0x2302, 0), 0x00u);
  EXPECT_EQ(read(4, 0x2302, 0), 0x80u);
  EXPECT_EQ(read(5, 0x2001, 0), 0x80u);  // before 02.00 the reference is in 0x2001
  EXPECT_EQ(read(6, 0x6131, 1), 0x03210000u);
  // 0.5 bar is 50000 Pa.
  OnSim([&] { transmitter(7)->setAppliedPressureBar(0.5); });
  EXPECT_EQ(int32_t(read(7, 0x9130, 1)), 50000);  // 0 decimals for a 0..100000 Pa range
}

}  // namespace
