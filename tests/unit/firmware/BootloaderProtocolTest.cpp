// The four bootloader exchanges and the "Manual Transmission" panel against the simulated bus.
#include <gtest/gtest.h>

#include <vector>

#include "SimBusFixture.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "firmware/BootloaderProtocol.h"
#include "firmware/ManualTransmission.h"

namespace {

// Answers every extended request with the frames it was given.
class Responder : public sim::SimEndpoint {
 public:
  // Being attached to the bus, the object must not outlive it, and the destructor has to detach it
  // so that the bus no longer delivers frames to it.
  explicit Responder(sim::SimBus& bus) : mBus(bus) { mBus.attach(this); }
  ~Responder() override { mBus.detach(this); }
  void receive(const CanMsg& msg) override {
    // Identifiers from 0x10000000 up are answers. Skipping them limits replies to requests; the
    // exact comparison of the type also leaves out remote frames.
    if (msg.MsgType != MSGTYPE_EXTENDED || msg.Id >= 0x10000000) return;
    for (const CanMsg& a : answers) mBus.send(this, a);
  }
  // Sent in this order for each request, so a test can place an unsuitable frame ahead of the
  // fitting one. An empty list means no answer.
  std::vector<CanMsg> answers;

 private:
  sim::SimBus& mBus;
};

CanMsg Frame(uint32_t id, uint8_t type, uint8_t len) {
  CanMsg m;
  m.Id = id;
  m.MsgType = type;
  m.Len = len;
  return m;
}

class BootloaderProtocol : public SimBusFixture {
 protected:
  void SetUp() override {
    ResourceHandler.mLanguageId = 0;  // the lines below are the page's German wording
    openBus(QStringLiteral("7=FOREIGN,bootloader"));
  }
  // Belongs to the simulation, so the tests query its state through OnSim.
  sim::SimBootloader& device() { return node(7)->bootloader(); }
  sim::SimBus& bus() { return sim::Simulation::instance().bus(); }
  // Undoes what outlasts a single test: the global language and a refusal of writes on the shared
  // simulation's bus. Both come before the base class takes the bus down.
  void TearDown() override {
    ResourceHandler.mLanguageId = 1;
    OnSim([this] { bus().refuseWrites(0); });
    SimBusFixture::TearDown();
  }

  tBootloaderProtocol mProtocol{mAdapter};
  // Built on mProtocol, so it has to be declared after it.
  tManualTransmission mManual{mProtocol};
  uint32_t mCanErr = 0;
};

TEST_F(BootloaderProtocol, SetControlByteSendsPointerLittleEndianAndTheControlByte) {
  // Must exist before the request goes out; its first frame is then the request and the next the
  // answer.
  FrameRecorder rec(bus());
  ASSERT_EQ(mProtocol.SetControlByte(0x123456, 0x1D, mCanErr), SDO_OK);
  const std::vector<CanMsg> frames = rec.seen();
  ASSERT_GE(frames.size(), 2u);
  const CanMsg& req = frames[0];
  EXPECT_EQ(req.Id, 0x00000004u);
  EXPECT_EQ(req.MsgType, MSGTYPE_EXTENDED);
  ASSERT_EQ(req.Len, 8);
  // The pointer takes four bytes, low byte first, so 0x123456 becomes 56 34 12 00. The control
  // byte follows in byte 4 and the rest is zero.
  const uint8_t expected[8] = {0x56, 0x34, 0x12, 0x00, 0x1D, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(expected, expected + 8, req.Data));
  EXPECT_EQ(OnSim([this] { return device().pointer(); }), 0x123456u);
  EXPECT_EQ(OnSim([this] { return device().control(); }), 0x1D);

  uint32_t pointer = 0;
  uint8_t control = 0;
  ASSERT_EQ(mProtocol.GetControlByte(pointer, control, mCanErr), SDO_OK);
  EXPECT_EQ(pointer, 0x123456u);
  EXPECT_EQ(control, 0x1D);
}

TEST_F(BootloaderProtocol, EachRequestHasItsIdentifierAndLength) {
  FrameRecorder rec(bus());
  uint32_t pointer = 0;
  uint8_t control = 0, data[8] = {};
  const uint8_t sent[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(mProtocol.SetControlByte(0xF00000, cbProgram, mCanErr), SDO_OK);
  ASSERT_EQ(mProtocol.SetDataBytes(sent, mCanErr), SDO_OK);
  ASSERT_EQ(mProtocol.GetControlByte(pointer, control, mCanErr), SDO_OK);
  ASSERT_EQ(mProtocol.GetDataBytes(data, mCanErr), SDO_OK);
  // Answers are told from requests by bit 0x10000000. Reads 6 and 7 are answered under the same
  // identifiers as writes 4 and 5, and only the length differs: 0 for an acknowledgement, 8 for
  // data read.
  std::vector<std::pair<uint32_t, int>> requests, answers;
  const std::vector<CanMsg> frames = rec.seen();
  for (const CanMsg& m : frames) {
    ASSERT_EQ(m.MsgType, MSGTYPE_EXTENDED);
    (m.Id & 0x10000000 ? answers : requests).push_back({m.Id, m.Len});
  }
  EXPECT_EQ(requests, (std::vector<std::pair<uint32_t, int>>{{4, 8}, {5, 8}, {6, 0}, {7, 0}}));
  EXPECT_EQ(answers, (std::vector<std::pair<uint32_t, int>>{
                         {0x10000004, 0}, {0x10000005, 0}, {0x10000004, 8}, {0x10000005, 8}}));
  // Four exchanges of request and answer in turn, so frames[2] is the second request, the one with
  // the data bytes.
  ASSERT_EQ(frames.size(), 8u);
  EXPECT_TRUE(std::equal(sent, sent + 8, frames[2].Data));  // the eight bytes in order
}

TEST_F(BootloaderProtocol, DataBytesAreWrittenAndReadBackWithAutoIncrement) {
  const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t second[8] = {9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(mProtocol.SetControlByte(0xF00010, cbProgram, mCanErr), SDO_OK);
  ASSERT_EQ(mProtocol.SetDataBytes(first, mCanErr), SDO_OK);
  ASSERT_EQ(mProtocol.SetDataBytes(second, mCanErr), SDO_OK);
  // Each data write moved the pointer on by 8, from F00010 to F00018 and then F00020. It has to be
  // set back before the blocks can be read from the start.
  ASSERT_EQ(mProtocol.SetControlByte(0xF00010, cbVerify, mCanErr), SDO_OK);
  uint8_t got[8] = {};
  ASSERT_EQ(mProtocol.GetDataBytes(got, mCanErr), SDO_OK);
  EXPECT_TRUE(std::equal(first, first + 8, got));
  ASSERT_EQ(mProtocol.GetDataBytes(got, mCanErr), SDO_OK);
  EXPECT_TRUE(std::equal(second, second + 8, got));
}

TEST_F(BootloaderProtocol, OnlyAFittingAnswerEndsTheWait) {
  OnSim([this] { node(7)->faults().silent = true; });  // only the responder answers
  Responder responder(bus());
  const CanMsg good = Frame(0x10000004, MSGTYPE_EXTENDED, 0);
  const struct {
    const char* what;
    CanMsg answer;
  } strays[] = {
      {"remote frame", Frame(0x10000004, MSGTYPE_EXTENDED | MSGTYPE_RTR, 0)},
      {"standard frame", Frame(0x10000004 & 0x7FF, MSGTYPE_STANDARD, 0)},
      {"acknowledgement with data", Frame(0x10000004, MSGTYPE_EXTENDED, 8)},
      {"answer of the data kind", Frame(0x10000005, MSGTYPE_EXTENDED, 0)},
  };
  // Each stray frame is tried twice. Alone it must lead to a timeout, so it is not accepted;
  // followed by the good answer it must not spoil the exchange, so the wait goes on past it.
  for (const auto& s : strays) {
    OnSim([&] { responder.answers = {s.answer}; });
    EXPECT_EQ(mProtocol.SetControlByte(0x200, 0x1C, mCanErr), SDO_TIMEOUT) << s.what;
    OnSim([&] { responder.answers = {s.answer, good}; });
    EXPECT_EQ(mProtocol.SetControlByte(0x200, 0x1C, mCanErr), SDO_OK) << s.what;
  }
  // A read takes only an answer that carries what it reads: an acknowledgement of a write (no data)
  // left over from an earlier exchange does not end it.
  uint8_t data[8];
  OnSim([&] { responder.answers = {Frame(0x10000005, MSGTYPE_EXTENDED, 0)}; });
  EXPECT_EQ(mProtocol.GetDataBytes(data, mCanErr), SDO_TIMEOUT);
  OnSim([&] {
    responder.answers = {Frame(0x10000005, MSGTYPE_EXTENDED, 0), Frame(0x10000005, MSGTYPE_EXTENDED, 8)};
  });
  EXPECT_EQ(mProtocol.GetDataBytes(data, mCanErr), SDO_OK);
  uint32_t pointer = 0;
  uint8_t control = 0;
  OnSim([&] { responder.answers = {Frame(0x10000004, MSGTYPE_EXTENDED, 0)}; });
  EXPECT_EQ(mProtocol.GetControlByte(pointer, control, mCanErr), SDO_TIMEOUT);
}

TEST_F(BootloaderProtocol, AnAnswerQueuedBeforeTheRequestIsNotTakenForItsAnswer) {
  // The device answered an earlier read late: that answer waits in the queue when the next read goes
  // out, and must not pass for the answer to it.
  OnSim([this] { node(7)->faults().silent = true; });
  Responder late(bus());
  CanMsg stale = Frame(0x10000005, MSGTYPE_EXTENDED, 8);
  stale.Data[0] = 0xEE;
  OnSim([&] { late.answers = {stale}; });
  uint8_t data[8] = {};
  // Shows that this frame is a valid answer when it arrives after the request. The timeout further
  // down can then be due only to its arriving too early.
  EXPECT_EQ(mProtocol.GetDataBytes(data, mCanErr), SDO_OK);  // answered at once: queue holds nothing more
  // Now the stale answer sits in the queue before the request.
  OnSim([&] {
    bus().send(nullptr, stale);
    // With no answers left, the queued frame is the only one that could end the next read.
    late.answers.clear();
  });
  EXPECT_EQ(mProtocol.GetDataBytes(data, mCanErr), SDO_TIMEOUT);
}

TEST_F(BootloaderProtocol, TheWaitEndsWhileForeignFramesKeepArriving) {
  OnSim([this] {
    node(7)->faults().silent = true;
    // The wait needs a limit on its total time. If each frame received started the timeout anew,
    // steady foreign traffic would keep it from ending.
    node(7)->faults().babble = true;
  });
  uint8_t data[8];
  EXPECT_EQ(mProtocol.GetDataBytes(data, mCanErr), SDO_TIMEOUT);
}

TEST_F(BootloaderProtocol, ARefusedSendGivesTheDriverCodeAndAwaitsNothing) {
  OnSim([this] { bus().refuseWrites(CAN_ERR_BUSOFF); });
  // The result is the driver error and not a timeout, and the driver's own code comes back through
  // the last argument.
  EXPECT_EQ(mProtocol.SetControlByte(0x200, 0x1C, mCanErr), SDO_DRIVER_ERROR);
  EXPECT_EQ(mCanErr, CAN_ERR_BUSOFF);
}

TEST_F(BootloaderProtocol, ManualTransmissionLines) {
  // The box may hold more digits than an address has; only the low 24 bits are used, so 1234567
  // becomes 234567. The three flags together are the $1C read back below.
  EXPECT_EQ(mManual.SetControlByteClick(QStringLiteral("1234567"), cbAUTO_ERASE | cbAUTO_INC | cbACK),
            " SetControlByte erfolgreich");
  EXPECT_EQ(OnSim([this] { return device().pointer(); }), 0x234567u);
  EXPECT_EQ(mManual.GetControlByteClick(), " Control-Byte: Adr. $234567  Status $1C");

  ASSERT_EQ(mManual.SetControlByteClick(QStringLiteral("F00000"), cbProgram), " SetControlByte erfolgreich");
  // The text is one 64-bit number, sent low byte first. FFFFFFFF therefore fills the first four
  // bytes and leaves the other four at 0, and 0123456789abcdef is read back as EF CD AB up to 01.
  EXPECT_EQ(mManual.SetDataBytesClick(QStringLiteral("FFFFFFFF")), " SetDataByte erfolgreich");
  EXPECT_EQ(mManual.SetDataBytesClick(QStringLiteral("0123456789abcdef")), " SetDataByte erfolgreich");
  // Two blocks of 8 bytes have moved the pointer to F00010, so it is set back before reading.
  ASSERT_EQ(mManual.SetControlByteClick(QStringLiteral("F00000"), cbVerify), " SetControlByte erfolgreich");
  EXPECT_EQ(mManual.GetDataBytesClick(), " Data: FF FF FF FF 00 00 00 00 ");
  EXPECT_EQ(mManual.GetDataBytesClick(), " Data: EF CD AB 89 67 45 23 01 ");
}

TEST_F(BootloaderProtocol, ManualTransmissionFailures) {
  OnSim([this] { node(7)->faults().silent = true; });
  EXPECT_EQ(mManual.GetControlByteClick(), " Timeout Error beim Schreiben des Controlbytes");
  EXPECT_EQ(mManual.SetControlByteClick(QStringLiteral("0"), 0),
            " Timeout Error beim Schreiben des Controlbytes");
  EXPECT_EQ(mManual.GetDataBytesClick(), " Timeout Error");
  EXPECT_EQ(mManual.SetDataBytesClick(QStringLiteral("0")), " Timeout Error");

  // The device is still silent, but a send that fails has nothing to wait for, so the driver's
  // text replaces the timeout line.
  OnSim([this] { bus().refuseWrites(CAN_ERR_BUSOFF); });
  const QString driverLine = QLatin1Char(' ') + tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSOFF);
  EXPECT_EQ(mManual.GetControlByteClick(), driverLine);
  EXPECT_EQ(mManual.SetDataBytesClick(QStringLiteral("1")), driverLine);
}

TEST(ManualTransmissionText, HexadecimalBoxes) {
  // Seven digits are accepted and cut to 24 bits. A leading '$' and small letters are allowed as
  // well.
  EXPECT_EQ(tManualTransmission::AddressOfText(QStringLiteral("1234567")), 0x234567u);
  EXPECT_EQ(tManualTransmission::AddressOfText(QStringLiteral("$f000ff")), 0xF000FFu);
  EXPECT_EQ(tManualTransmission::DataOfText(QStringLiteral("FFFFFFFF")), 0xFFFFFFFFull);
  // Refused are an empty box, a character that is no hex digit, a sign, a leading blank and, with
  // nine digits, a number beyond 32 bits. The data box has its limit at 64 bits.
  for (const char* bad : {"", "12G4", "-1", " 12", "123456789"})
    EXPECT_THROW(tManualTransmission::AddressOfText(QString::fromLatin1(bad)), eSendaro) << bad;
  EXPECT_THROW(tManualTransmission::DataOfText(QStringLiteral("1FFFFFFFFFFFFFFFF")), eSendaro);
  // The message is in the program's language.
  for (int language : {0, 1}) {
    ResourceHandler.mLanguageId = language;
    try {
      tManualTransmission::AddressOfText(QStringLiteral("12G4"));
      FAIL();
    } catch (const eSendaro& e) {
      // The message quotes the text with a '$' before it, in both languages.
      EXPECT_EQ(e.message(), language == 0 ? QStringLiteral("'$12G4' ist kein gültiger Integerwert")
                                           : QStringLiteral("'$12G4' is not a valid integer value"));
    }
  }
  // The loop ends with language 1 anyway; setting it here keeps the following tests independent of
  // the order of the loop.
  ResourceHandler.mLanguageId = 1;
}

}  // namespace
