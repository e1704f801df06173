// The programming sequence and the Disable/Enable operations against the simulated bootloader.
#include <gtest/gtest.h>

#include "BootloaderTestSupport.h"
#include "SimBusFixture.h"
#include "common/TResourceHandler.h"
#include "firmware/ProgrammingSequence.h"

namespace {

// Runs tProgrammingSequence against a simulated device whose bootloader is already running, and
// compares what the sequence says with what really happened. SetUp fills mMemory with the test
// image. A test then arms a fault, either in the device through faults() or on the bus through
// refuseWrites(), and calls one of the button methods. The callbacks from output() collect memo
// lines and bar positions, FrameRecorder keeps the frames, and OnSim reads or changes device
// state.
class BootloaderSequence : public SimBusFixture {
 protected:
  void SetUp() override {
    ResourceHandler.mLanguageId = 0;  // the memo lines below are the sequence's German wording
    openBus(QStringLiteral("1=TXB,bootloader"));
    const auto image = TestFirmware();
    tHexFile file;
    file.write(0, image.data(), image.size());
    mMemory.TakeImage(file);
  }
  void TearDown() override {
    ResourceHandler.mLanguageId = 1;
    // The bus belongs to the Simulation instance, not to the fixture, so a refusal armed by a test
    // is lifted here before the base class tears down.
    bus().refuseWrites(0);
    SimBusFixture::TearDown();
  }
  sim::SimBus& bus() { return sim::Simulation::instance().bus(); }
  sim::SimBootloader& device() { return node(1)->bootloader(); }
  tBootloaderOutput output() {
    tBootloaderOutput out;
    out.memoLine = [this](const QString& t) { mLines << t; };
    out.progress = [this](int lo, int hi, int pos) {
      mRange = {lo, hi};
      mPositions.push_back(pos);
    };
    return out;
  }
  // Frames of one kind sent by the master.
  static std::vector<CanMsg> requests(const FrameRecorder& rec, uint32_t id) {
    std::vector<CanMsg> out;
    // The type test keeps out an 11-bit frame that happens to carry the same small id.
    for (const CanMsg& m : rec.seen())
      if (m.Id == id && m.MsgType == MSGTYPE_EXTENDED) out.push_back(m);
    return out;
  }

  tProgramMemory mMemory;
  tBootloaderProtocol mProtocol{mAdapter};
  // Member order matters: mProtocol and mMemory must exist before the sequence takes them. The
  // lists the callbacks fill are constructed only afterwards, so no callback may run during
  // construction.
  tProgrammingSequence mSequence{mProtocol, mMemory, output()};
  QStringList mLines;
  std::pair<int, int> mRange;
  std::vector<int> mPositions;
};

TEST_F(BootloaderSequence, WritesAndVerifiesTheImageAboveTheBootBlock) {
  // Sampled before the run, because the image holds bytes for the boot block too and the pass must
  // leave that block alone.
  const uint8_t bootBlock = OnSim([this] { return device().read(0x0010); });
  FrameRecorder rec(bus());
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::Ok);
  EXPECT_EQ(mLines, QStringList({" SetControlByte erfolgreich", " Schreibe Programm Memory!",
                                 " Programm Memory erfolgreich programmiert!", " SetControlByte erfolgreich",
                                 " Prüfe Programm Memory!", " Programm Memory erfolgreich verifiziert!"}));
  const std::vector<uint8_t> flash = OnSim([this] {
    std::vector<uint8_t> bytes;
    for (uint32_t a = 0x0200; a < 0x8000; ++a) bytes.push_back(device().read(a));
    return bytes;
  });
  // ASSERT stops at the first differing address instead of printing up to 32256 failures.
  for (uint32_t a = 0x0200; a < 0x8000; ++a) ASSERT_EQ(flash[a - 0x0200], mMemory[a]) << a;
  EXPECT_EQ(OnSim([this] { return device().read(0x0010); }), bootBlock);

  const auto writes = requests(rec, 0x00000005);
  // One frame per 8-byte block: (0x8000 - 0x0200) / 8 = 4032. The verify pass sends as many read
  // requests.
  ASSERT_EQ(writes.size(), 4032u);
  EXPECT_TRUE(std::equal(writes[0].Data, writes[0].Data + 8, mMemory.data() + 0x0200));
  EXPECT_EQ(requests(rec, 0x00000007).size(), 4032u);
  const auto controls = requests(rec, 0x00000004);
  ASSERT_EQ(controls.size(), 2u);
  // Byte 4 carries the control byte, which differs in bit 0 between the write pass (0x1D) and the
  // verify pass (0x1C).
  EXPECT_EQ(controls[0].Data[4], 0x1D);
  EXPECT_EQ(controls[1].Data[4], 0x1C);
  EXPECT_EQ(controls[1].Data[1], 0x02);  // pointer 0x000200 again

  // Both passes run the bars from the left end to the last block and back to the left.
  EXPECT_EQ(mRange, std::make_pair(0x0200, 0x7FFF));
  // The left end between the two passes is counted once: 2 * 4034 - 1 = 8067. Index 0 is the first
  // left end, so the 4032 blocks of the write pass take indices 1 to 4032.
  ASSERT_EQ(mPositions.size(), 2u * (1 + 4032 + 1) - 1);
  EXPECT_EQ(mPositions[4032], 0x7FF8);
  EXPECT_EQ(mPositions[4033], 0x0200);
  EXPECT_EQ(mPositions.back(), 0x0200);
}

TEST_F(BootloaderSequence, WithoutProgProgrammMemoryNothingHappens) {
  mSequence.mProgProgrammMemory = false;
  FrameRecorder rec(bus());
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::NotRun);
  EXPECT_TRUE(mLines.isEmpty());
  EXPECT_TRUE(rec.seen().empty());
}

TEST_F(BootloaderSequence, AWrongByteInTheReadBackGivesOneLine) {
  OnSim([&] {
    device().faults().corruptAt = 0x0203;
    // Flipping all bits guarantees a mismatch whatever the image holds; here 0x2E becomes 0xD1.
    device().faults().corruptValue = mMemory[0x0203] ^ 0xFF;
  });
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::VerifyFailed);
  // The line names the wrong byte, $000203, and not the start of its block, $000200.
  EXPECT_EQ(mLines.filter("Fehler").join('|'), " Fehler beim verifizieren des Programm-Memory Adr. $000203");
  EXPECT_EQ(mLines.last(), " Fehler beim verifizieren des Programm-Memory Adr. $000203");
}

TEST_F(BootloaderSequence, APauseOfTheDeviceDuringVerificationCostsTimeOutsNotThePass) {
  // The device answers the read of 0x1000 and the reads during the next 300 ms late; the answers
  // arrive while later blocks are awaited.
  OnSim([&] {
    device().faults().pauseAt = 0x1000;
    device().faults().pauseMs = 300;
  });
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::VerifyFailed);
  const QStringList faults = mLines.filter(QStringLiteral("Fehler"));
  // A late answer taken for a later block's data would show up here as a mismatch. The success
  // line says "verifiziert", so this filter does not catch it.
  EXPECT_TRUE(mLines.filter(QStringLiteral("verifizieren")).isEmpty()) << faults.join('\n').toStdString();
  const QStringList timeouts = mLines.filter(QStringLiteral("Timeout"));
  ASSERT_GE(timeouts.size(), 1);
  // How many blocks time out within the 300 ms depends on timing, hence a range instead of a fixed
  // count.
  EXPECT_LE(timeouts.size(), 3) << timeouts.join('\n').toStdString();
  EXPECT_EQ(timeouts.first(), " Timeout Error bei Adr. $001000");
  EXPECT_EQ(faults.size(), 0);
}

TEST_F(BootloaderSequence, SilenceFromABlockOnEndsTheWritePass) {
  OnSim([&] { device().faults().silentFrom = 0x0400; });
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::WriteFailed);
  EXPECT_EQ(mLines, QStringList({" SetControlByte erfolgreich", " Schreibe Programm Memory!",
                                 " Timeout Error bei Adr. $000400"}));
}

TEST_F(BootloaderSequence, VerificationFailuresAreReportedPerBlockAndTheLoopGoesOn) {
  // Control byte, 4032 blocks, control byte, then all but the last two read requests go out.
  bus().refuseWrites(CAN_ERR_BUSHEAVY, 1 + 4032 + 1 + 4030);
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::VerifyFailed);
  const QString text = tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSHEAVY);
  // The first five lines are the complete write pass and the start of verification. The 4030 reads
  // that go out cover 0x0200 to 0x7FE8, so the refusals begin at 0x7FF0.
  EXPECT_EQ(mLines.mid(5),
            QStringList({" Fehler bei Adr. $007FF0" + text, " Fehler bei Adr. $007FF8" + text}));
}

TEST_F(BootloaderSequence, ARefusedSendEndsTheWritePassWithTheDriverText) {
  // The second argument is the number of writes let through first: the control byte and the 64
  // blocks from 0x0200 to 0x03F8.
  bus().refuseWrites(CAN_ERR_BUSHEAVY, 1 + (0x0400 - 0x0200) / 8);
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::WriteFailed);
  EXPECT_EQ(mLines.last(), " Fehler bei Adr. $000400" + tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSHEAVY));
}

TEST_F(BootloaderSequence, ControlByteFailuresEndTheOperation) {
  bus().refuseWrites(CAN_ERR_BUSOFF);
  EXPECT_EQ(mSequence.ButtonProgrammierenClick(), tProgramResult::NoBootloader);
  EXPECT_EQ(mLines, QStringList(" " + tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSOFF)));
  // With the bus accepting frames again, the next failure comes from the missing answer and not
  // from the send.
  bus().refuseWrites(0);
  mLines.clear();
  OnSim([&] { node(1)->faults().silent = true; });
  EXPECT_FALSE(mSequence.ButtonDisableBootloaderClick());
  EXPECT_EQ(mLines, QStringList(" Timeout Error beim Schreiben des Controlbytes"));
}

TEST_F(BootloaderSequence, DisableAndEnableWriteTheFlagBlock) {
  FrameRecorder rec(bus());
  EXPECT_TRUE(mSequence.ButtonDisableBootloaderClick());
  EXPECT_EQ(OnSim([this] { return device().flag(); }), 0x00);
  // Disable has just left 0x00, so reading 0xFF afterwards proves that this call wrote the flag.
  EXPECT_TRUE(mSequence.ButtonEnableBootloaderClick());
  EXPECT_EQ(OnSim([this] { return device().flag(); }), 0xFF);
  EXPECT_EQ(mLines.mid(0, 3), QStringList({" SetControlByte erfolgreich", " Schreibe EEPROM Memory!",
                                           " EEPROM Memory erfolgreich programmiert!"}));
  const auto controls = requests(rec, 0x00000004);
  ASSERT_EQ(controls.size(), 2u);
  // The pointer travels low byte first: F8 00 F0 means 0xF000F8. The flag is the last byte of that
  // block, at 0xF000FF, so the two data blocks differ only in byte 7.
  const uint8_t pointer[3] = {0xF8, 0x00, 0xF0};
  EXPECT_TRUE(std::equal(pointer, pointer + 3, controls[0].Data));
  EXPECT_EQ(controls[0].Data[4], 0x1D);
  const auto data = requests(rec, 0x00000005);
  ASSERT_EQ(data.size(), 2u);
  const uint8_t disable[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  const uint8_t enable[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(disable, disable + 8, data[0].Data));
  EXPECT_TRUE(std::equal(enable, enable + 8, data[1].Data));
}

TEST_F(BootloaderSequence, FlagWriteFailures) {
  OnSim([&] { device().faults().silentFrom = 0xF00000; });
  EXPECT_FALSE(mSequence.ButtonDisableBootloaderClick());
  EXPECT_EQ(mLines.last(), " Timeout Error bei Adr. $F000F0");
  OnSim([&] { device().faults().silentFrom = -1; });
  // One write is let through, the control byte; the flag block itself is then refused.
  bus().refuseWrites(CAN_ERR_QXMTFULL, 1);
  EXPECT_FALSE(mSequence.ButtonEnableBootloaderClick());
  EXPECT_EQ(mLines.last(), " Fehler bei Adr. $F000FF" + tCANopenPEAK::DecodePEAKError(CAN_ERR_QXMTFULL));
  // The refused block never left, so 0xFF also shows that the unanswered disable before it did not
  // change the flag.
  EXPECT_EQ(OnSim([this] { return device().flag(); }), 0xFF);
}

}  // namespace
