// Writes that cannot be torn: a register begun is written whole whatever cancels the job, reference typos
// do not reach the registers, the shift limits are in signal counts, the record's run numbers stay in
// bounds, one calibration per node, and another master's request stops the step.

#include <gtest/gtest.h>

#include <QFile>
#include <bit>

#include "CalibrationTestSupport.h"
#include "SimAccess.h"
#include "calibration/CalibrationLock.h"
#include "calibration/CalibrationPlausibility.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/FactoryCalibration.h"
#include "calibration/WriteSafetyTexts.h"
#include "common/tCancelToken.h"

namespace {

class CalibrationWriteSafetyTest : public CalibrationFixture {
 protected:
  tFactoryCalibration& start(const char* devices) {
    connect(QString::fromLatin1(devices), 1);
    mFc = std::make_unique<tFactoryCalibration>(mDMU, mPrompter, mDataDir.path());
    QStringList plate;
    EXPECT_TRUE(mFc->Open(plate));
    EXPECT_TRUE(mFc->Confirm(0.0));
    return *mFc;
  }
  bool step(double pApplied, double pReference) {
    transmitter(1)->setAppliedPressureBar(pApplied);
    return mFc->Confirm(pReference);
  }
  float floatAt(int first) {
    const auto b = bytes(1, sim::SimTransmitter::kPrimary, first, 4);
    return std::bit_cast<float>(uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24));
  }
  float ka() { return floatAt(65); }
  float kb() { return floatAt(69); }
  void expectCalibrated() {
    sim::SimTransmitter& tx = *transmitter(1);
    tx.setAppliedPressureBar(mDMU.SpanStartInBar());
    EXPECT_NEAR(tx.fieldValueDigits(), 10000, 2);
    tx.setAppliedPressureBar(mDMU.SpanEndInBar());
    EXPECT_NEAR(tx.fieldValueDigits(), 60000, 2);
  }
  // Cancels pToken on the bus thread when the master sends its pNth download to 0x20FF (a register
  // byte), so that the cancel falls between the bytes of one register.
  void cancelAtRegisterByte(tCancelToken& pToken, int pNth) {
    auto seen = std::make_shared<int>(0);
    mSpy->onFrame = [&pToken, pNth, seen](const CanMsg& m) {
      if (m.Id == 0x601 && (m.Data[0] & 0xE0) == 0x20 && IndexOf(m) == 0x20FF && ++*seen == pNth)
        pToken.cancel();
    };
  }

  std::unique_ptr<tFactoryCalibration> mFc;
};

TEST_F(CalibrationWriteSafetyTest, ARegisterBegunIsWrittenWholeAndACancelledJobBeginsNone) {
  connect(QStringLiteral("1=TXB,drift=4"), 1);
  tCalibrationRegisters regs(mDMU, mPrompter);
  tCancelToken token;
  const tCancelToken::Scope scope(&token);
  cancelAtRegisterByte(token, 2);  // after the second byte of KB
  EXPECT_TRUE(regs.WriteKB(17.25f));
  mSpy->onFrame = nullptr;
  EXPECT_EQ(kb(), 17.25f);
  const float before = ka();
  mSpy->clear();
  EXPECT_FALSE(regs.WriteKA(1234.0f));  // the job is cancelled: not one byte of KA
  EXPECT_TRUE(mSpy->requestsTo(1).empty());
  EXPECT_EQ(ka(), before);
}

TEST_F(CalibrationWriteSafetyTest, ARestoreCancelledAtAnyByteLeavesTheWholePair) {
  // Each byte of the pair (KA 1..4, KB 5..8) in turn: the cancel lands there, the pair is all restored.
  for (int nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE(nth);
    QTemporaryDir dir;
    connect(QStringLiteral("1=TXB"), 1);
    tFactoryCalibration fc(mDMU, mPrompter, dir.path());
    QStringList plate;
    ASSERT_TRUE(fc.Open(plate));
    QFile f(fc.RecordFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[1]\r\nDate=01.02.2024 10:00:00\r\nOldKA=3600.5\r\nOldKB=14.25\r\n");
    f.close();
    tCancelToken token;
    const tCancelToken::Scope scope(&token);
    cancelAtRegisterByte(token, nth);
    EXPECT_TRUE(fc.Restore(1));
    mSpy->onFrame = nullptr;
    EXPECT_EQ(ka(), 3600.5f);
    EXPECT_EQ(kb(), 14.25f);
  }
}

TEST_F(CalibrationWriteSafetyTest, ReferenceTyposAreRefusedOrAskedAndARepeatGivesACleanRun) {
  // 1=TXB,drift=4, 0..10 bar: by hand the signal is 8000 + 5200 counts per bar (59740 at 9.95 bar), so a
  // clean run moves the zero by 2000 counts and the span by 0.3 %. The limit is 5000 counts.
  const struct {
    const char* what;
    int step;
    double applied, reference;
  } cases[] = {
      // span target 59750 - 30500 = 29250 against 59740 - 10132 = 49608 measured: refused at step 2
      {"x10 at step 1", 1, 0.41, 4.1},
      {"x10 at step 2", 2, 9.95, 99.5},       // span target 497500 - 10000 against 51740
      {"x0.1 at step 2", 2, 9.95, 0.995},     // span target 4975 against 51740
      {"20 % off at step 2", 2, 9.95, 7.96},  // span target 39800 against 51740
      {"sign at step 2", 2, 9.95, -9.95},     // a negative span target
      {"x10 at step 3", 3, 0.41, 4.1},        // 30500 wanted where about 10050 is read: 20450 counts
      {"sign at step 3", 3, 4.1, -4.1},       // -10500 wanted where about 30500 is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tFactoryCalibration& fc = start("1=TXB,drift=4");
    const float oldKA = ka(), oldKB = kb();
    const double suggested = c.step == 2 ? 10.0 : 0.0;
    const bool asked = CalibrationPlausibility::FarFromSuggestion(c.reference, suggested, 0.0, 10.0);
    bool refused = false;
    for (int s = 1; s <= 3 && !refused; ++s) {
      const double applied = s == c.step ? c.applied : (s == 2 ? 9.95 : 0.0);
      const double reference = s == c.step ? c.reference : applied;
      refused = !step(applied, reference);
    }
    // Never written without an answer: the typo is refused, or the window / command line asks first.
    EXPECT_TRUE(refused || asked);
    if (!refused) {
      fc.Repeat();  // the answer was yes by mistake: measured again
      fc.Repeat();
    }
    // Repeated from step 1 with the right references, the run is a clean one.
    while (fc.Step() > 1) fc.Repeat();
    ASSERT_TRUE(step(0.0, 0.0));
    ASSERT_TRUE(step(9.95, 9.95));
    ASSERT_TRUE(step(0.0, 0.0));
    EXPECT_EQ(fc.mOld_KA, oldKA);
    EXPECT_EQ(fc.mOld_KB, oldKB);
    EXPECT_FLOAT_EQ(fc.mNew_KB, float(23.0 - 1990.0 / 249.0));
    EXPECT_FLOAT_EQ(fc.mNew_KA, 4000.0f);
    fc.Finish(QDate::currentDate().addYears(1));
    expectCalibrated();
    mFc.reset();
  }
}

TEST(CalibrationShiftLimits, CountedInSignalCountsOfTheRange) {
  using namespace CalibrationPlausibility;
  const struct {
    tDMUType type;
    double oldReg, newReg, step;
    int countsPerStep;
    tVerdict verdict;
  } zero[] = {
      // KA: 100 units move the signal by 50 counts, so 10000 units are the 5000 counts allowed.
      {dtTXB, 0.0, 10000.0, 100.0, 50, tVerdict::Plausible},
      {dtTXB, 0.0, -10000.0, 100.0, 50, tVerdict::Plausible},
      {dtTXB, 0.0, 10002.0, 100.0, 50, tVerdict::ZeroShift},
      // The tenfold typo at step 3: KA 41008 from 0 is 20504 counts.
      {dtTXB, 0.0, 41008.0, 100.0, 50, tVerdict::ZeroShift},
      // ZS: 100 units move the signal by -250 counts: 2000 units are 5000 counts.
      {dtTXA, 30000.0, 32000.0, 100.0, -250, tVerdict::Plausible},
      {dtTXA, 30000.0, 27999.0, 100.0, -250, tVerdict::ZeroShift},
      {dtTXA, 30000.0, 30001.0, 100.0, 0, tVerdict::ZeroShift},  // a register without effect
      {dtM7X, 0.0, 40000.0, 100.0, 50, tVerdict::OutOfRange},
  };
  for (const auto& c : zero) {
    SCOPED_TRACE(c.newReg);
    EXPECT_EQ(Zero(c.type, c.oldReg, c.newReg, c.step, c.countsPerStep), c.verdict);
  }
  const struct {
    int span, target;
    tVerdict verdict;
  } span[] = {
      {49608, 49750, tVerdict::Plausible},   // a clean run
      {50000, 55000, tVerdict::Plausible},   // 5000 counts wider
      {50000, 44999, tVerdict::SpanFactor},  // 5001 counts narrower
      {49608, 29250, tVerdict::SpanFactor},  // the tenfold typo at step 1
      {0, 50000, tVerdict::SpanFactor},
  };
  for (const auto& c : span) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Span(dtTXB, 20.0, c.span, c.target), c.verdict);
  }
}

TEST(CalibrationRecordBound, RunNumbersBeyondTheBoundMarkTheFileDamagedAndAreNeverWrapped) {
  const struct {
    const char* section;
    bool damaged;
    int next;  // the number StartRecord gives, 0 when it refuses
  } cases[] = {
      {"999999", false, 1000000}, {"1000000", false, 0},   {"1000001", true, 0},
      {"2147483647", true, 0},    {"0001000001", true, 0}, {"99999999999999999999", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    tCalibrationRecordFile record = tCalibrationRecordFile::FromData(
        QByteArray("[") + c.section +
        "]\r\nDate=x\r\nOldKA=1\r\nOldKB=2\r\n[3]\r\nDate=y\r\nOldKA=1\r\nOldKB=2\r\n");
    EXPECT_EQ(record.BeyondBound().isEmpty(), !c.damaged);
    for (int run : record.Runs()) EXPECT_LE(run, tCalibrationRecordFile::kMaxRun);
    QString error;
    EXPECT_EQ(record.StartRecord(QStringLiteral("z"), tRegisterFamily::Float, 0, 0, 1.0f, 2.0f, error),
              c.next);
    if (c.next == 0) {
      EXPECT_TRUE(error.contains(QString::number(tCalibrationRecordFile::kMaxRun))) << error.toStdString();
    }
  }
}

TEST(CalibrationLock, OneRunPerChannelAndNode) {
  QTemporaryDir dir;
  const QString channel = QStringLiteral("virtualcan:tcp://127.0.0.1:1/can0");
  tCalibrationLock first, second, other;
  QString error;
  ASSERT_EQ(first.Take(dir.path(), channel, 1, error), tCalibrationLock::tResult::Locked);
  EXPECT_EQ(second.Take(dir.path(), channel, 1, error), tCalibrationLock::tResult::Busy);
  EXPECT_EQ(other.Take(dir.path(), channel, 2, error), tCalibrationLock::tResult::Locked);
  QString reason;
  EXPECT_FALSE(second.TakeOrSay(dir.path(), channel, 1, reason));
  EXPECT_EQ(reason, CalText::Text(CalText::CalibrationLocked).arg(1).arg(channel));
  first.Release();
  EXPECT_EQ(second.Take(dir.path(), channel, 1, error), tCalibrationLock::tResult::Locked);
}

TEST_F(CalibrationWriteSafetyTest, AnotherMastersRequestStopsTheStep) {
  tFactoryCalibration& fc = start("1=TXB,drift=4");
  ASSERT_TRUE(step(0.0, 0.0));
  // Another master reads the device type of node 1 between the steps.
  CanMsg request;
  request.Id = 0x601;
  request.Len = 8;
  request.Data[0] = 0x40;
  request.Data[1] = 0x00;
  request.Data[2] = 0x10;
  OnSim([&](sim::Simulation& sim) { sim.bus().send(mSpy.get(), request); });
  mPrompter.mShown.clear();
  EXPECT_FALSE(step(9.95, 9.95));
  EXPECT_EQ(fc.State(), tFactoryCalibration::csWaitForMBE);
  EXPECT_TRUE(mPrompter.texts().join('\n').contains(CalText::Text(CalText::ForeignMaster)));
  // Repeated without the other master, the run goes on.
  ASSERT_TRUE(step(9.95, 9.95));
  ASSERT_TRUE(step(0.0, 0.0));
  fc.Finish(QDate::currentDate().addYears(1));
  expectCalibrated();
}

}  // namespace
