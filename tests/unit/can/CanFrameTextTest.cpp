// The cansend frame notation: what is taken, what is refused, and that a frame reads back as written.
#include <gtest/gtest.h>

#include <QString>

#include "can/CanFrameText.h"

TEST(CanFrameText, TakesTheNotationOfCansend) {
  // Three ID digits make a standard frame and eight an extended one, so 00000005 is extended
  // despite its small value. Where a frame has no data, first is 0, the value Parse must leave in
  // the first byte.
  const struct {
    const char* text;
    uint32_t id;
    uint8_t type;
    uint8_t len;
    uint8_t first;
  } cases[] = {
      {"123#1122", 0x123, MSGTYPE_STANDARD, 2, 0x11},
      {"7ff#", 0x7FF, MSGTYPE_STANDARD, 0, 0},
      {"12345678#11.22.33", 0x12345678, MSGTYPE_EXTENDED, 3, 0x11},
      {"1FFFFFFF#0102030405060708", 0x1FFFFFFF, MSGTYPE_EXTENDED, 8, 0x01},
      {"123#R", 0x123, MSGTYPE_RTR, 0, 0},
      {"123#R4", 0x123, MSGTYPE_RTR, 4, 0},
      {"00000005#r", 5, MSGTYPE_EXTENDED | MSGTYPE_RTR, 0, 0},
  };
  for (const auto& c : cases) {
    const auto msg = CanFrameText::Parse(QString::fromLatin1(c.text));
    // Stops the test here, because the lines below dereference the result.
    ASSERT_TRUE(msg) << c.text;
    EXPECT_EQ(msg->Id, c.id) << c.text;
    EXPECT_EQ(msg->MsgType, c.type) << c.text;
    EXPECT_EQ(msg->Len, c.len) << c.text;
    EXPECT_EQ(msg->Data[0], c.first) << c.text;
    EXPECT_EQ(CanFrameText::Parse(QString::fromLatin1(CanFrameText::Format(*msg)))->Len, c.len) << c.text;
  }
  EXPECT_EQ(CanFrameText::Format(*CanFrameText::Parse(u"123#11.22")), QByteArray("123#1122"));
}

TEST(CanFrameText, RefusesWhatIsNoFrame) {
  // Among the refused texts are IDs of the wrong digit count or range (800 is above 7FF, 20000000
  // above 29 bits), half bytes, misplaced dots, more than eight bytes, and remote lengths above 8.
  for (const char* text : {"", "123", "#11", "12#11", "1234#11", "800#11", "20000000#", "123#1", "123#112",
                           "123#.11", "123#11.", "123#11..22", "123#010203040506070809", "123#R9", "123#R44",
                           "123##11", "12G#11", "123#1G", " 123#11"})
    EXPECT_FALSE(CanFrameText::Parse(QString::fromLatin1(text))) << text;
}
