// Descriptions of the TX-A EEPROM entries and the report of a TX-B family EEPROM.
#include <gtest/gtest.h>

#include <cstring>

#include "common/TResourceHandler.h"
#include "eeprom/EepromReport.h"
#include "eeprom/EepromStruktur.h"
#include "sim/transmitters/SimTransmitter.h"
#include "unit/device/DeviceTestSupport.h"

namespace {

// A value wider than one byte occupies several entries, and asking for any of them gives the name
// and the whole value. Bytes are stored low byte first.
TEST(EepromStrukturTest, DescribesTheWholeValueOfAnyOfItsBytes) {
  tEepromStruktur s;
  // Stores the bytes at consecutive entries from the given one; from is the lambda's own copy and
  // serves as the counter.
  auto set = [&s](int from, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) s.SetDaten(from++, b);
  };
  set(0x01, {0xE8, 0x03});
  set(0x3D, {0x10, 0x00});
  set(0x0F, {0x31, 0x2E, 0x30, 0x30});
  set(0x66, {0x00, 0x00, 0x80, 0x3F});
  set(0x20, {0x39, 0x30, 0x00, 0x00});
  set(0x51, {0xFE, 0xFF});
  set(0x6E, {0xFF, 0xFF, 0xFF, 0xFF});
  set(0x45, {0x05});
  // E8 03 is 0x03E8 = 1000, whether asked for at 0x01 or 0x02. 00 00 80 3F is the float 1.0, FE FF
  // is -2 as a signed 16-bit number, and 31 2E 30 30 is the text "1.00" in storage order. Entries
  // not set in this test read as 0.
  const struct {
    int index;
    const char* text;
  } cases[] = {
      {0x01, "Guard_Time\r\n1000"},
      {0x02, "Guard_Time\r\n1000"},
      {0x3D, "Guard_Time\r\n16"},
      {0x3E, "Guard_Time\r\n16"},
      {0x11, "HW_Version (ASCII)\r\n1.00"},
      {0x69, "AI Filter Constant\r\n1"},
      {0x22, "SerialNumber\r\n12345"},
      {0x52, "AI_Input_Offset\r\n-2"},
      {0x71, "AI Span Start2\r\n-1"},
      {0x45, "Node Id\r\n5"},
      {0x05, "leer\r\n0"},
      {0x00, "Number of Subindizes\r\n0"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.DescribeEepromEntry(c.index), QString::fromUtf8(c.text)) << c.index;
  // Indices on either side of 0 to 127 give an empty string, not an access outside the table.
  EXPECT_EQ(s.DescribeEepromEntry(128), QString());
  EXPECT_EQ(s.DescribeEepromEntry(-1), QString());
}

TEST(EepromStrukturTest, EveryEntryIsConsistent) {
  tEepromStruktur s;
  for (int i = 0; i < tEepromStruktur::kEntries; ++i) {
    EXPECT_NE(s.DescribeEepromEntry(i), QStringLiteral("Datentyp inkonsistent!")) << i;
    const tEepromEntry& e = s.Entry(i);
    // An entry of a one-byte type has no suffix, while each byte of a wider type has a single
    // character that tells it from its neighbours. Entry 0x02, the second byte of the value at
    // 0x01, has "H".
    const int size = DatentypSize(e.Datentyp);
    EXPECT_EQ(std::strlen(e.SubBeschreibung), size == 1 ? 0u : 1u) << i;
  }
  EXPECT_STREQ(s.Entry(0x02).SubBeschreibung, "H");
  EXPECT_STREQ(s.Entry(0x1B).SubBeschreibung, "4");
}

TEST(EepromReportTest, LinesOfBothBlocks) {
  // The braces set all bytes to zero, so fields not filled below are reported as 0, such as the
  // Node-ID at the end.
  EepromReport::tBytes B{};
  B[0x01] = 0xFD;
  B[0x03] = 'T', B[0x04] = 'X', B[0x05] = 'B', B[0x06] = '0';
  B[0x10] = 0xE5, B[0x11] = 0x02;
  B[0x18] = 0xFF, B[0x19] = 0xFF, B[0x1A] = 0xFF, B[0x1B] = 0xFF;
  B[0x1C] = 0x80, B[0x1D] = 0x01;
  B[0x1E] = 0xFD;
  B[0x21] = 0x20, B[0x22] = 0x01, B[0x23] = 0x30, B[0x24] = 0x61;
  B[0x79] = 0x0F;
  B[0x7F] = 0xA1;
  B[0x8A] = 253;
  B[0xA3] = 0x80;
  B[0xBB] = 0x00, B[0xBC] = 0x00, B[0xBD] = 0x20, B[0xBE] = 0x41;
  ResourceHandler.mLanguageId = 0;  // the German window: the report's own labels
  const QStringList l = EepromReport::ReportLines(B);
  // The language is global state that other tests rely on. It is put back before the first ASSERT,
  // which could leave the test early.
  ResourceHandler.mLanguageId = 1;
  ASSERT_EQ(l.size(), 50 + 26);
  EXPECT_EQ(l.mid(0, 3), (QStringList{QStringLiteral("Werkseinstellungen"),
                                      QStringLiteral("------------------"), QString()}));
  EXPECT_EQ(l[3], QStringLiteral("Gerätevariante\t\tFD"));
  EXPECT_EQ(l[4], QStringLiteral("Manufacturer Device Name\tTXB0"));
  EXPECT_EQ(l[9], QStringLiteral("Vendor-ID\t\t741"));
  // Low byte first: E5 02 is 0x02E5 = 741. The COB-ID and the mapped object below are put together
  // the same way, 20 01 30 61 giving 61300120.
  EXPECT_EQ(l[11], QStringLiteral("Serial Number\t\t-1"));
  EXPECT_EQ(l[12], QStringLiteral("COB-ID PDO\t\t0180"));
  EXPECT_EQ(l[13], QStringLiteral("Transmission Type\t\tFD"));
  EXPECT_EQ(l[15], QStringLiteral("1st mapped Obj.\t\t61300120"));
  EXPECT_TRUE(l.contains(QStringLiteral("CS 60-6F\t\t\t0F")));
  // The checksum lines follow the addresses 79 to 7F, while the rows they cover run backwards: 79
  // belongs to row 60 and 7F, six lines further down, to row 00.
  EXPECT_EQ(l.indexOf(QStringLiteral("CS 00-0F\t\t\tA1")), l.indexOf(QStringLiteral("CS 60-6F\t\t\t0F")) + 6);
  // The same label occurs in both blocks, in hex (FD) among the factory settings and in decimal
  // (253) here.
  EXPECT_TRUE(l.contains(QStringLiteral("Transmission Type\t\t253")));
  EXPECT_TRUE(l.contains(QStringLiteral("COB-ID SYNC\t\t80")));
  // Scaling values are printed as bytes in storage order, not as a number: 00 00 20 41 is the
  // float 10.0 stored low byte first.
  EXPECT_TRUE(l.contains(QStringLiteral("AI Inp Scaling 1 PV1\t00002041")));
  EXPECT_EQ(l.last(), QStringLiteral("AI Inp Offset\t\t00000000"));
  const int user = int(l.indexOf(QStringLiteral("Usereinstellungen")));
  EXPECT_EQ(l.mid(user - 2, 2), (QStringList{QString(), QString()}));
  EXPECT_EQ(l[user + 3], QStringLiteral("Node-ID\t\t\t0"));
}

using EepromReportBusTest = DeviceBusFixture;

TEST_F(EepromReportBusTest, ReportOfASimulatedTXBAndAFailedRead) {
  openDevices(QStringLiteral("1=TXB,serial=4711;2=TXA"));
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  // Done after the connect, so that only the report's own read of this cell fails.
  OnSim([&] { node(1)->remove(0x20FF, 0x10); });
  const QStringList l = EepromReport::Read(mDMU, mPrompter);
  ASSERT_FALSE(l.isEmpty());
  EXPECT_TRUE(l.first().endsWith(QStringLiteral(" at addr. 16"))) << l.first().toStdString();
  EXPECT_FALSE(l.first().contains(QStringLiteral("EXISTat"))) << "no blank between the abort and the address";
  // The report's labels are in the window's language.
  EXPECT_EQ(l[1], QStringLiteral("Factory settings"));
  EXPECT_TRUE(l.contains(QStringLiteral("User settings")));
  EXPECT_TRUE(l.contains(QStringLiteral("Filter constant\t\t0")));
  // The vendor ID is built with 0 for the byte that could not be read (0x2E5 without its low byte).
  EXPECT_TRUE(l.contains(QStringLiteral("Vendor-ID\t\t512")));
  EXPECT_TRUE(l.contains(QStringLiteral("Serial Number\t\t4711")));
  EXPECT_TRUE(l.contains(QStringLiteral("Manufacturer Device Name\tTXB0")));
  EXPECT_TRUE(l.contains(QStringLiteral("Node-ID\t\t\t1")));
  EXPECT_TRUE(l.contains(QStringLiteral("COB-ID SYNC\t\t80")));
  // The ASCII codes of "TXB0" in hex: 54 58 42 30.
  EXPECT_TRUE(l.contains(QStringLiteral("User Device Name\t\t54584230")));
  EXPECT_TRUE(l.contains(QStringLiteral("1st mapped Obj.\t\t61300120")));
  EXPECT_TRUE(l.contains(QStringLiteral("AI Inp Scaling 2 PV1\t00002041")));  // 10.0 bar

  ASSERT_TRUE(mDMU.Connect(2, err, mPrompter));
  mPrompter.mShown.clear();
  // For another type the result is an empty list and a notice, which sets it apart from a failed
  // read, where the report still comes.
  EXPECT_TRUE(EepromReport::Read(mDMU, mPrompter).isEmpty());
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("at the moment only TX-B")});
}

}  // namespace
