// What the live monitor says about a frame.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "can/CanFrameDecoder.h"
#include "common/TResourceHandler.h"

namespace {

// The type comes last with a default of 0, so that the many standard data frames below can leave
// it out. Bytes not listed are expected to be zero, as in the SDO read request that gives four of
// its eight.
CanMsg Frame(uint32_t id, uint8_t len, std::initializer_list<uint8_t> data = {}, uint8_t type = 0) {
  CanMsg m;
  m.Id = id;
  m.MsgType = type;
  m.Len = len;
  int i = 0;
  for (uint8_t b : data) m.Data[i++] = b;
  return m;
}

// The language is a global setting that decides the decoder's texts. It is saved before and put
// back after each test, also when a test fails, so that tests run later in the same process do not
// inherit it.
class CanFrameDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { mSaved = ResourceHandler.mLanguageId; }
  void TearDown() override { ResourceHandler.mLanguageId = mSaved; }
  int mSaved = 1;
};

}  // namespace

TEST_F(CanFrameDecoderTest, EnglishDescriptions) {
  ResourceHandler.mLanguageId = 1;
  // SDO values are low byte first and the command byte gives their width: 4B with 34 12 is 0x1234,
  // while 2F shows the single byte 0xFE. Command 22 states no size, and all four bytes are shown.
  // 41 carries no value in the frame, so the text names the command alone. In a heartbeat the top
  // bit does not count: 84 means the same state as 04, stopped. The bootloader texts belong to
  // extended frames, so the type must be looked at before the ID.
  const struct {
    CanMsg msg;
    const char* text;
  } cases[] = {
      {Frame(0x000, 2, {0x01, 0x05}), "NMT: start remote node, node 5"},
      {Frame(0x000, 2, {0x81, 0x00}), "NMT: reset node, all nodes"},
      {Frame(0x000, 2, {0x82, 0x7F}), "NMT: reset communication, node 127"},
      {Frame(0x080, 0), "SYNC"},
      {Frame(0x085, 8, {0x10, 0x81, 0x11}), "Emergency, node 5: error code 8110, error register 11"},
      {Frame(0x605, 8, {0x40, 0x18, 0x10, 0x01}), "SDO read request, node 5: 1018/01"},
      {Frame(0x605, 8, {0x2F, 0x00, 0x18, 0x02, 0xFE}), "SDO write request, node 5: 1800/02 = 0xFE (254)"},
      {Frame(0x605, 8, {0x22, 0x10, 0x10, 0x01, 0x73, 0x61, 0x76, 0x65}),
       "SDO write request, node 5: 1010/01 = 0x65766173 (1702257011)"},
      {Frame(0x585, 8, {0x43, 0x18, 0x10, 0x01, 0x23, 0x01, 0x00, 0x00}),
       "SDO answer, node 5: 1018/01 = 0x00000123 (291)"},
      {Frame(0x585, 8, {0x4B, 0x00, 0x10, 0x00, 0x34, 0x12}), "SDO answer, node 5: 1000/00 = 0x1234 (4660)"},
      {Frame(0x585, 8, {0x60, 0x17, 0x10, 0x00}), "SDO answer, node 5: 1017/00 written"},
      {Frame(0x585, 8, {0x80, 0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x06}),
       "SDO abort, node 5: 2000/00: OBJECT_DOES_NOT_EXIST"},
      {Frame(0x585, 8, {0x41, 0x08, 0x10, 0x00}), "SDO answer, node 5: command 0x41"},
      {Frame(0x705, 1, {0x00}), "Boot-up, node 5"},
      {Frame(0x705, 1, {0x05}), "Heartbeat, node 5: operational"},
      {Frame(0x705, 1, {0x7F}), "Heartbeat, node 5: pre-operational"},
      {Frame(0x705, 1, {0x84}), "Heartbeat, node 5: stopped"},
      {Frame(0x705, 0, {}, MSGTYPE_RTR), "Node guarding request, node 5"},
      {Frame(0x185, 8), "TPDO1, node 5"},
      {Frame(0x181, 8, {}, MSGTYPE_RTR), "TPDO1 remote request, node 1"},
      {Frame(0x305, 2), "RPDO2, node 5"},
      {Frame(0x7E5, 8, {0x04, 0x01}), "LSS: switch mode global: configuration"},
      {Frame(0x7E5, 8, {0x40, 0xE5, 0x02, 0x00, 0x00}), "LSS: switch mode selective: vendor ID 000002E5"},
      {Frame(0x7E5, 8, {0x11, 0x0C}), "LSS: configure node ID: 12"},
      {Frame(0x7E5, 8, {0x5A}), "LSS: inquire vendor ID"},
      {Frame(0x7E4, 8, {0x5A, 0xE5, 0x02, 0x00, 0x00}), "LSS answer: vendor ID 000002E5"},
      {Frame(0x7E4, 8, {0x44}), "LSS answer: switch mode selective confirmed"},
      {Frame(0x7E4, 8, {0x5E, 0x0C}), "LSS answer: node ID 12"},
      {Frame(0x04, 8, {0x00, 0x02, 0x00, 0x00, 0x1D}, MSGTYPE_EXTENDED),
       "Bootloader: set pointer 000200, control byte 1D"},
      {Frame(0x05, 8, {1, 2, 3, 4, 5, 6, 7, 8}, MSGTYPE_EXTENDED),
       "Bootloader: write data 01 02 03 04 05 06 07 08"},
      {Frame(0x07, 0, {}, MSGTYPE_EXTENDED), "Bootloader: get data"},
      {Frame(0x10000004, 0, {}, MSGTYPE_EXTENDED), "Bootloader answer: acknowledged"},
      {Frame(0x10000004, 8, {0x00, 0x02, 0x00, 0x00, 0x1C}, MSGTYPE_EXTENDED),
       "Bootloader answer: pointer 000200, control byte 1C"},
      {Frame(0x10000005, 2, {0xAA, 0x55}, MSGTYPE_EXTENDED), "Bootloader answer: data AA 55"},
      // Nothing to say about these.
      {Frame(0x12345, 8, {}, MSGTYPE_EXTENDED), ""},
      {Frame(0x7FF, 8), ""},
      {Frame(0x000, 1, {0x01}), ""},
  };
  // An empty text is the expected result for an unknown ID, and also for an NMT command that is
  // too short: with one byte there is no node number to name. The ID is printed in hex when a case
  // fails.
  for (const auto& c : cases)
    EXPECT_EQ(CanFrameDecoder::Describe(c.msg).toStdString(), c.text) << std::hex << c.msg.Id;
}

TEST_F(CanFrameDecoderTest, GermanDescriptionsAndTheMonitorLine) {
  // 0 selects German and 1 English. The setting is read at the time of the call, so it can be
  // switched between two calls within one test.
  ResourceHandler.mLanguageId = 0;
  EXPECT_EQ(CanFrameDecoder::Describe(Frame(0x605, 8, {0x40, 0x18, 0x10, 0x01})),
            QStringLiteral("SDO lesen, Knoten 5: 1018/01"));
  EXPECT_EQ(CanFrameDecoder::Describe(Frame(0x705, 1, {0x00})), QStringLiteral("Boot-up, Knoten 5"));

  ResourceHandler.mLanguageId = 1;
  const QString line = CanFrameDecoder::MonitorLine(Frame(0x605, 8, {0x40, 0x18, 0x10, 0x01}), true,
                                                    std::chrono::system_clock::now());
  // The time comes from the system clock, so the pattern checks its shape and leaves the digits
  // open. The rest is fixed: direction, ID, length in brackets, all eight bytes although four were
  // given, then two spaces and the description.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} Tx 605 \\[8\\] 40 18 10 01 "
                                                "00 00 00 00  SDO read request, node 5: 1018/01$"))
                  .match(line)
                  .hasMatch())
      << line.toStdString();
  const QString rtr =
      CanFrameDecoder::MonitorLine(Frame(0x181, 8, {}, MSGTYPE_RTR), false, std::chrono::system_clock::now());
  // A remote frame states a length but has no data, so RTR stands where the bytes would be.
  // Comparing the end of the line leaves the time out.
  EXPECT_TRUE(rtr.endsWith(QStringLiteral(" Rx 181 [8] RTR  TPDO1 remote request, node 1")))
      << rtr.toStdString();
}
