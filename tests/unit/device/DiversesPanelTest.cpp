// The bus side of the development page "Diverses": SDO read and writes with their input rules, the raw
// frame, the float/hex conversions, the J1939 service switch and the adapter status texts.
#include "DeviceTestSupport.h"
#include "can/CanStatusText.h"
#include "can/SdoValueText.h"
#include "common/TResourceHandler.h"
#include "device/tDiversesPanel.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

class DiversesPanelTest : public DeviceBusFixture {
 protected:
  // The panel works on the fixture's mDMU itself: a type or node ID that a test sets there later
  // applies to the panel's next call. As a member of the derived class it is built after mDMU and
  // destroyed before it.
  tDiversesPanel panel{mDMU};
};

TEST_F(DiversesPanelTest, ReadTakesHexTextsAndShowsTheFiveLines) {
  openHandBus();
  OddAnswerNode& n = addTXB(5);
  // Node objects are changed through OnSim, since the bus thread already reaches the attached
  // node. The last argument is the size in bytes, so one object has a single byte and the other
  // fills all four.
  OnSim([&] {
    n.define(0x2100, 0x10, 0x39, 1);
    n.define(0x2100, 0x11, 0xFFFFFFFF, 4);
  });
  mDMU.set(dtTXB, 5);

  // The text is read as hexadecimal, so "10" means subindex 16; read as decimal it would ask for
  // 0x0A, which this node was not given.
  const tSdoOutcome small = panel.Read(QStringLiteral("2100"), QStringLiteral("10"));  // subindex 0x10
  ASSERT_TRUE(small.ok());
  const QStringList lines = SdoValueLines(small.data);
  EXPECT_EQ(lines.at(0), QStringLiteral("HEX:    00000039"));
  EXPECT_EQ(lines.at(1), QStringLiteral("UINT32: 57"));
  EXPECT_EQ(lines.at(2), QStringLiteral("INT32 : 57"));
  // The raw bits taken as a float: 0x39 is 57 steps of the smallest float, about 1.4E-45 each,
  // which gives about 8E-44.
  EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("DOUBLE: 8E-44"))) << lines.at(3).toStdString();
  // 0x39 is the ASCII code of '9'. Only the start of the line is compared, because the three bytes
  // after it are zero.
  EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("VisibleString: 9")));

  const tSdoOutcome all = panel.Read(QStringLiteral("2100"), QStringLiteral("11"));
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(SdoValueLines(all.data).mid(1, 2),
            (QStringList{QStringLiteral("UINT32: 4294967295"), QStringLiteral("INT32 : -1")}));

  // Out of range or not hexadecimal: refused before anything is sent.
  mSpy->clear();
  // In turn: a subindex above one byte, an index above 16 bits, a letter that is no hexadecimal
  // digit, and an empty text. The spy was cleared first, so the empty request list below speaks
  // for these calls only.
  for (const auto& [index, sub] : {std::pair{"2100", "100"}, {"10000", "0"}, {"21G0", "0"}, {"", "0"}})
    EXPECT_THROW(panel.Read(QString::fromLatin1(index), QString::fromLatin1(sub)), eSendaro) << index << sub;
  EXPECT_TRUE(mSpy->requestsTo(5).empty());
}

TEST_F(DiversesPanelTest, WritesSendWithoutSizeAndRefuseBadNumbers) {
  openHandBus();
  OddAnswerNode& n = addTXB(5);
  OnSim([&] { n.define(0x2100, 1, 0, 4); });
  mDMU.set(dtTXB, 5);
  struct Case {
    const char* text;
    uint32_t sent;
  };
  // Signed and unsigned input share the same 32 bits: -1 and 4294967295 both go out as FF FF FF
  // FF. A leading $ marks hexadecimal, so "$1a" is 26.
  for (const Case& c :
       {Case{"-1", 0xFFFFFFFF}, Case{"4294967295", 0xFFFFFFFF}, Case{"$1a", 0x1A}, Case{"12", 12}}) {
    mSpy->clear();
    ASSERT_TRUE(
        panel.WriteDecimal(QStringLiteral("2100"), QStringLiteral("1"), QString::fromLatin1(c.text)).ok());
    ASSERT_EQ(mSpy->requestsTo(5).size(), 1u) << c.text;
    // Command byte 0x22 is a download request (0x20) with the expedited bit (0x02) and without the
    // size bit (0x01); a write that stated its four bytes would start with 0x23.
    EXPECT_EQ(mSpy->requestsTo(5).front().Data[0], 0x22) << c.text;
    EXPECT_EQ(DataOf(mSpy->requestsTo(5).front()), c.sent) << c.text;
  }
  mSpy->clear();
  // 4294967296 is 2^32, one more than four bytes can hold, and "$" has the prefix but no digit
  // after it.
  for (const char* bad : {"4294967296", "1.5", "", "$"})
    EXPECT_THROW(panel.WriteDecimal(QStringLiteral("2100"), QStringLiteral("1"), QString::fromLatin1(bad)),
                 eSendaro)
        << bad;

  // A float text that is not a number: nothing sent, nothing returned ("Convert Error!").
  EXPECT_FALSE(panel.WriteFloat(QStringLiteral("2100"), QStringLiteral("1"), QStringLiteral("abc")));
  // 1e99 is a valid number but lies beyond the largest float, about 3.4e38, so it is refused in
  // the same way as "abc".
  EXPECT_FALSE(panel.WriteFloat(QStringLiteral("2100"), QStringLiteral("1"), QStringLiteral("1e99")));
  EXPECT_TRUE(mSpy->requestsTo(5).empty());
  // A decimal comma is accepted. 1.5 as a float is 0x3FC00000: sign 0, exponent 127, and the top
  // mantissa bit set for the half.
  const auto f = panel.WriteFloat(QStringLiteral("2100"), QStringLiteral("1"), QStringLiteral("1,5"));
  ASSERT_TRUE(f && f->ok());
  EXPECT_EQ(mSpy->requestsTo(5).front().Data[0], 0x22);
  EXPECT_EQ(DataOf(mSpy->requestsTo(5).front()), 0x3FC00000u);
  EXPECT_EQ(OnSim([&] { return n.value(0x2100, 1); }), 0x3FC00000u);
}

TEST_F(DiversesPanelTest, RawFrameReadsEveryByteField) {
  openHandBus();
  const QStringList bytes = {QStringLiteral("1"), QStringLiteral("AB"), QStringLiteral("ff"),
                             QStringLiteral("0"), QStringLiteral("0"),  QStringLiteral("0"),
                             QStringLiteral("0"), QStringLiteral("0")};
  mSpy->clear();
  EXPECT_EQ(panel.SendRawFrame(QStringLiteral("7E5"), 3, bytes), CAN_ERR_OK);
  // The spy sees frames from every sender, so a count of one also shows that nothing on the bus
  // answered.
  ASSERT_EQ(mSpy->seen().size(), 1u);
  const CanMsg m = mSpy->seen().front();
  EXPECT_EQ(m.Id, 0x7E5u);
  EXPECT_EQ(m.MsgType, MSGTYPE_STANDARD);
  EXPECT_EQ(m.Len, 3);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m.Data), 3), QByteArray("\x01\xAB\xFF", 3));

  // A hidden field still counts; a byte above FF or an identifier above 7FF is refused.
  QStringList emptyHidden = bytes;
  // With length 3 only fields 0 to 2 are sent. Field 6 lies beyond them and is refused all the
  // same when empty, while tooBig spoils field 1, which would be sent.
  emptyHidden[6].clear();
  QStringList tooBig = bytes;
  tooBig[1] = QStringLiteral("100");
  mSpy->clear();
  EXPECT_THROW(panel.SendRawFrame(QStringLiteral("7E5"), 3, emptyHidden), eSendaro);
  EXPECT_THROW(panel.SendRawFrame(QStringLiteral("7E5"), 3, tooBig), eSendaro);
  EXPECT_THROW(panel.SendRawFrame(QStringLiteral("800"), 3, bytes), eSendaro);
  EXPECT_TRUE(mSpy->seen().empty());
}

TEST(DiversesConversionTest, FloatHexBothWays) {
  EXPECT_EQ(tDiversesPanel::FloatHexToDecimal(QStringLiteral("3F800000")), QStringLiteral("1"));
  // The shortest text that leads back to the same float is expected, "1.1" and not 1.10000002.
  EXPECT_EQ(tDiversesPanel::FloatHexToDecimal(QStringLiteral("3f8ccccd")), QStringLiteral("1.1"));
  EXPECT_EQ(tDiversesPanel::FloatHexToDecimal(QStringLiteral("C2F6E979")), QStringLiteral("-123.456"));
  EXPECT_EQ(tDiversesPanel::DecimalToFloatHex(QStringLiteral("1.1")), QStringLiteral("3F8CCCCD"));
  EXPECT_EQ(tDiversesPanel::DecimalToFloatHex(QStringLiteral("-123,456")), QStringLiteral("C2F6E979"));
  EXPECT_EQ(tDiversesPanel::DecimalToFloatHex(QStringLiteral("0")), QStringLiteral("00000000"));
  for (const char* bad : {"1.2.3", "x", ""})
    EXPECT_THROW(tDiversesPanel::DecimalToFloatHex(QString::fromLatin1(bad)), eSendaro) << bad;
  // Nine digits are more than 32 bits can hold; G is no hexadecimal digit.
  for (const char* bad : {"123456789", "3F8G", ""})
    EXPECT_THROW(tDiversesPanel::FloatHexToDecimal(QString::fromLatin1(bad)), eSendaro) << bad;
}

TEST_F(DiversesPanelTest, J1939SwitchReadsTheFourKeyCharacters) {
  openDevices(QStringLiteral("3=CRVJ1939"));
  mDMU.set(dtNoDMU, 3);  // the button does not look at the type
  const tSdoOutcome o = panel.SwitchJ1939ToServiceMode();
  ASSERT_TRUE(o.ok()) << int(o.result);
  EXPECT_EQ(o.data, 1u);
  // One request per key character. The count is taken before the ordinary read below, which would
  // add a fifth.
  EXPECT_EQ(mSpy->requestsTo(3).size(), 4u);
  // In service mode the node answers ordinary reads.
  uint32_t data = 0, err = 0;
  EXPECT_EQ(mDMU.R_Object(0x1018, 1, data, err), SDO_OK);

  // Nobody there: the fourth read's time-out is the outcome.
  mDMU.mNodeID = 9;
  EXPECT_EQ(panel.SwitchJ1939ToServiceMode().result, SDO_TIMEOUT);
}

TEST(CanStatusTextTest, TableCombinationsAndUnknownBits) {
  // The expected texts are those of language 0. ResourceHandler is shared by the whole test
  // program, so the last line sets language 1 again; the loop uses EXPECT, which lets the test
  // reach that line after a mismatch.
  ResourceHandler.mLanguageId = 0;
  struct Case {
    uint32_t code;
    const char* text;
  };
  // A code is split into known parts whose texts are joined by commas: 0x0021 is 0x01 plus 0x20.
  // 0x0C gives its text once although two bits are set, and 0x1C00 has a text of its own instead
  // of being split into 0x1800 and 0x0400. Bits without a text are named in hexadecimal at the
  // end, as 0x10000 in the last case.
  for (const Case& c : {
           Case{0x0000, "OK"},
           Case{0x0004, "Busfehler: ein Errorcounter erreichte Limit"},
           Case{0x000C, "Busfehler: ein Errorcounter erreichte Limit"},
           Case{0x1C00, "Clienthandle war ungueltig"},
           Case{0x0400, "Hardware ist von Netz belegt"},
           Case{0x0021, "Sendepuffer im Controller ist voll, RcvQueue ist leergelesen"},
           Case{0x1820, "Netzhandle war ungueltig, RcvQueue ist leergelesen"},
           Case{0x10040, "RcvQueue wurde zu spaet gelesen, Unbekannter Status $10000"},
       })
    EXPECT_EQ(CanStatusText(c.code).toStdString(), c.text) << std::hex << c.code;
  ResourceHandler.mLanguageId = 1;
}

}  // namespace
