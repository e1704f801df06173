// The factory calibration when a step stops and is repeated, when a computed register is not plausible,
// and when the device falls silent during the cancel: no wrong register may stay in the transmitter.

#include <gtest/gtest.h>

#include <bit>
#include <thread>

#include "CalibrationTestSupport.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/FactoryCalibration.h"
#include "can/CanMsg.h"
#include "can/tSdoTracker.h"

namespace {

class FactoryCalibrationRepeatTest : public CalibrationFixture {
 protected:
  // Connects, opens the procedure and confirms the settings.
  tFactoryCalibration& start(const char* devices) {
    connect(QString::fromLatin1(devices), 1);
    mFc = std::make_unique<tFactoryCalibration>(mDMU, mPrompter, mDataDir.path());
    QStringList plate;
    EXPECT_TRUE(mFc->Open(plate));
    EXPECT_TRUE(mFc->Confirm(0.0));
    return *mFc;
  }
  // One measuring step with the simulated pressure at pApplied and the reference pReference.
  bool step(double pApplied, double pReference) {
    OnSim([&] { transmitter(1)->setAppliedPressureBar(pApplied); });
    return mFc->Confirm(pReference);
  }
  // The span (FS / KB) and zero (ZS / KA) register bytes as the device keeps them.
  std::vector<uint8_t> registerBytes() {
    if (IsTXAFamily(mDMU.DMUType())) return bytes(1, sim::SimTransmitter::kSecondary, 12, 4);
    return bytes(1, sim::SimTransmitter::kPrimary, 65, 8);
  }
  float kb() {
    const auto b = bytes(1, sim::SimTransmitter::kPrimary, 69, 4);
    return std::bit_cast<float>(uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24));
  }
  // The field value the transmitter gives at the range start and the range end.
  void expectCalibrated() {
    OnSim([this] {
      sim::SimTransmitter& tx = *transmitter(1);
      tx.setAppliedPressureBar(mDMU.SpanStartInBar());
      EXPECT_NEAR(tx.fieldValueDigits(), 10000, 2);
      tx.setAppliedPressureBar(mDMU.SpanEndInBar());
      EXPECT_NEAR(tx.fieldValueDigits(), 60000, 2);
    });
  }
  // The span or zero register as the device answers it now.
  double inDevice(bool pSpan) {
    tCalibrationRegisters regs(mDMU, mPrompter);
    if (mFc->Family() == tRegisterFamily::Float) {
      float v = 0;
      EXPECT_TRUE(pSpan ? regs.ReadKB(v) : regs.ReadKA(v));
      return v;
    }
    int32_t v = 0;
    EXPECT_TRUE(pSpan ? regs.ReadFS(v) : regs.ReadZS(v));
    return v;
  }
  // The silent device answers again, after the requests it left unanswered were given up for good (a
  // request to the same object waits that long, so that a late answer is never taken for its own).
  void answerAgain() {
    OnSim([this] { transmitter(1)->faults().silent = false; });
    std::this_thread::sleep_for(tSdoTracker::cKeepUnclaimed + std::chrono::milliseconds(2 * mDMU.mTimeout));
  }
  tCalibrationRecordFile record() const { return tCalibrationRecordFile(mFc->RecordFilePath()); }

  std::unique_ptr<tFactoryCalibration> mFc;
};

TEST_F(FactoryCalibrationRepeatTest, SpanStepRepeatedAfterItStoppedMeasuresWithTheOldRegister) {
  tFactoryCalibration& fc = start("1=TXB,drift=4");  // KB 23
  ASSERT_TRUE(step(0.0, 0.0));
  // Confirmed before the high pressure was applied: the raised KB did not move the signal.
  EXPECT_FALSE(step(0.0, 9.95));
  EXPECT_EQ(fc.State(), tFactoryCalibration::csWaitForMBE);
  EXPECT_FLOAT_EQ(kb(), 24.0f);  // raised by the step that stopped
  ASSERT_TRUE(step(9.95, 9.95));
  ASSERT_TRUE(step(0.0, 0.0));
  fc.Finish(QDate::currentDate().addYears(1));
  EXPECT_NEAR(fc.mNew_KB, 15.0f, 0.01f);  // the simulation's undrifted KB
  expectCalibrated();
}

TEST_F(FactoryCalibrationRepeatTest, FirstStepRepeatedAfterAFailedReadKeepsTheRegistersFoundAtTheStart) {
  tFactoryCalibration& fc = start("1=TXB,drift=4");
  const auto found = registerBytes();
  // The read of the signal with the raised KB fails: 8 register reads, the signal, 4 KB bytes and the
  // reset go out first.
  OnSim([](sim::Simulation& s) { s.bus().refuseWrites(CAN_ERR_QXMTFULL, 14, 1); });
  EXPECT_FALSE(step(0.0, 0.0));
  ASSERT_FLOAT_EQ(kb(), 24.0f);
  EXPECT_TRUE(step(0.0, 0.0));
  EXPECT_FLOAT_EQ(kb(), 23.0f);  // written back before the step measured again
  EXPECT_FLOAT_EQ(fc.mOld_KB, 23.0f);

  fc.Cancel();
  EXPECT_EQ(registerBytes(), found);
  for (int run : record().Runs()) {
    float ka = 0, kbOld = 0;
    QString bad;
    ASSERT_TRUE(record().OldFloats(run, ka, kbOld, bad));
    EXPECT_FLOAT_EQ(kbOld, 23.0f) << run;
  }
}

TEST_F(FactoryCalibrationRepeatTest, EveryRepeatedStepStartsFromItsOwnRegisters) {
  // Each step stops once after it raised its register (the device refuses everything after the reset
  // that activates it), then runs again.
  for (const char* devices : {"1=TXB,drift=4", "1=TXA,rev=02.00,drift=-3", "1=M7X,drift=5"}) {
    SCOPED_TRACE(devices);
    tFactoryCalibration& fc = start(devices);
    const double refs[] = {mDMU.SpanStartInBar(), mDMU.SpanEndInBar(), mDMU.SpanStartInBar()};
    for (double ref : refs) {
      // From the reset that activates the raised register on, the device refuses every request.
      OnSim([&] { transmitter(1)->setAppliedPressureBar(ref); });
      mPrompter.mShown.clear();
      struct RefuseReset : sim::SimEndpoint {
        void receive(const CanMsg& m) override {
          if (m.Id == 0 && m.Data[0] == 0x81 && !done) {
            done = true;
            sim::Simulation::instance().node(1)->applyCommonOption(QStringLiteral("abort"),
                                                                   QStringLiteral("0x08000020"));
          }
        }
        bool done = false;
      } refuse;
      sim::Simulation::instance().bus().attach(&refuse);
      EXPECT_FALSE(fc.Confirm(ref));
      sim::Simulation::instance().bus().detach(&refuse);
      OnSim([this] { transmitter(1)->applyCommonOption(QStringLiteral("abort"), QStringLiteral("0")); });
      ASSERT_TRUE(fc.Confirm(ref));
    }
    fc.Finish(QDate::currentDate().addYears(1));
    expectCalibrated();
  }
}

TEST_F(FactoryCalibrationRepeatTest, ImplausibleRegisterIsNotWrittenAndTheStepCanBeRepeated) {
  const struct {
    const char* devices;
    int step;  // 2: the span register, 3: the zero register
    double applied, reference;
    const char* reg;
  } cases[] = {
      {"1=TXB,drift=4", 2, 3.0, 10.0, "KB"},            // range end not applied: span x 3.3
      {"1=TXB,drift=4", 2, 10.0, 2.0, "KB"},            // wrong reference: span x 0.2
      {"1=TXB,drift=4", 3, 10.0, 0.0, "KA"},            // range start not applied: KA moves by 96000
      {"1=TXA,rev=02.00,drift=4", 3, 16.0, 0.0, "ZS"},  // ZS below 0
      {"1=M7X,drift=-5", 2, 5.0, 25.0, "FS"},           // a quarter of the range applied
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.devices) + " step " + std::to_string(c.step));
    tFactoryCalibration& fc = start(c.devices);
    const double start = mDMU.SpanStartInBar(), end = mDMU.SpanEndInBar();
    ASSERT_TRUE(step(start, start));
    if (c.step == 3) {
      ASSERT_TRUE(step(end, end));
    }
    mSpy->clear();
    mPrompter.mShown.clear();
    EXPECT_FALSE(step(c.applied, c.reference));
    EXPECT_EQ(fc.State(),
              c.step == 2 ? tFactoryCalibration::csWaitForMBE : tFactoryCalibration::csWaitForMBA2);
    ASSERT_EQ(mPrompter.mShown.size(), 1);
    const QString text = mPrompter.mShown[0].text;
    EXPECT_TRUE(text.contains(QLatin1String(c.reg))) << text.toStdString();
    // The register's old value is named (the zero register's as read, the span register's too).
    const QString old =
        c.step == 2 ? (fc.Family() == tRegisterFamily::Float ? tCalibrationRecordFile::FloatText(fc.mOld_KB)
                                                             : QString::number(fc.mOld_FS))
                    : (fc.Family() == tRegisterFamily::Float ? tCalibrationRecordFile::FloatText(fc.mOld_KA)
                                                             : QString::number(fc.mOld_ZS));
    EXPECT_TRUE(text.contains(old)) << text.toStdString();
    // Only the register step went in; the computed value did not.
    const bool span = c.step == 2;
    const bool floats = fc.Family() == tRegisterFamily::Float;
    const double raised = span ? (floats ? fc.mOld_KB + 1.0 : fc.mOld_FS + 100.0)
                               : (floats ? fc.mOld_KA + 100.0 : fc.mOld_ZS + 100.0);
    EXPECT_EQ(inDevice(span), raised);
    int activations = 0;
    for (const CanMsg& m : mSpy->seen()) activations += m.Id == 0 && m.Data[0] == 0x81;
    EXPECT_EQ(activations, 1);  // the one that measured with the raised register
    // Repeated with the right pressure, the run reaches its targets.
    const double ref = c.step == 2 ? end : start;
    ASSERT_TRUE(step(ref, ref));
    if (c.step == 2) {
      ASSERT_TRUE(step(start, start));
    }
    fc.Finish(QDate::currentDate().addYears(1));
    expectCalibrated();
  }
}

TEST_F(FactoryCalibrationRepeatTest, SilentDeviceAtCancelLeavesAWarningAndARecordToRestoreFrom) {
  tFactoryCalibration& fc = start("1=TXB,drift=4");
  const auto found = registerBytes();
  ASSERT_TRUE(step(0.0, 0.0));
  ASSERT_TRUE(step(10.0, 10.0));  // KB is the new one now
  const float newKB = fc.mNew_KB;
  OnSim([this] { transmitter(1)->applyCommonOption(QStringLiteral("silent"), QString()); });
  mPrompter.mShown.clear();
  EXPECT_EQ(fc.Cancel(), tFactoryCalibration::tCancelResult::WriteBackFailed);
  EXPECT_EQ(mPrompter.texts().last(), CalText::Text(CalText::WriteBackFailed));
  // The warning names what the device holds now (KA unknown: its write broke off) and what to restore.
  const QString warning = fc.WriteBackWarning();
  for (const QString& part :
       {QStringLiteral("KA = ?"), QStringLiteral("KB = ") + tCalibrationRecordFile::FloatText(newKB),
        QStringLiteral("KA = ") + tCalibrationRecordFile::FloatText(fc.mOld_KA),
        QStringLiteral("KB = ") + tCalibrationRecordFile::FloatText(fc.mOld_KB)})
    EXPECT_TRUE(warning.contains(part)) << warning.toStdString() << " / " << part.toStdString();
  const int run = record().Runs().last();
  EXPECT_TRUE(record().Run(run).writeBackFailed);
  EXPECT_FALSE(record().Run(run).finished);

  // A second try still fails; once the device answers, the restore of that run puts the registers back.
  EXPECT_EQ(fc.Cancel(), tFactoryCalibration::tCancelResult::WriteBackFailed);
  answerAgain();
  tFactoryCalibration later(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(later.Open(plate));
  ASSERT_TRUE(later.Restore(run));
  EXPECT_EQ(registerBytes(), found);
  EXPECT_FALSE(record().Run(run).writeBackFailed);
}

TEST_F(FactoryCalibrationRepeatTest, CancelAfterASuccessfulRetryRestoresAndClearsTheNote) {
  tFactoryCalibration& fc = start("1=TXA,rev=02.00,drift=4");
  const auto found = registerBytes();
  ASSERT_TRUE(step(0.0, 0.0));
  ASSERT_TRUE(step(16.0, 16.0));
  OnSim([this] { transmitter(1)->applyCommonOption(QStringLiteral("silent"), QString()); });
  EXPECT_EQ(fc.Cancel(), tFactoryCalibration::tCancelResult::WriteBackFailed);
  answerAgain();
  EXPECT_EQ(fc.Cancel(), tFactoryCalibration::tCancelResult::Restored);
  EXPECT_EQ(registerBytes(), found);
  EXPECT_FALSE(record().Run(record().Runs().last()).writeBackFailed);
  EXPECT_EQ(fc.Cancel(), tFactoryCalibration::tCancelResult::NothingToRestore);
}

TEST_F(FactoryCalibrationRepeatTest, FinishLeavesTheCalibratedReadingInEffect) {
  // A customer adjustment that is in effect before the run is neutral after Close, without a reset by hand.
  tFactoryCalibration& fc = start("1=TXB,drift=4");
  uint32_t err = 0;
  ASSERT_EQ(mDMU.WriteInputOffsetInBar(0.5, err), 0);
  for (double p : {0.0, 10.0, 0.0}) ASSERT_TRUE(step(p, p));
  EXPECT_TRUE(fc.Finish(QDate::currentDate().addYears(1)));
  OnSim([this] { transmitter(1)->setAppliedPressureBar(4.0); });
  double bar = 0;
  ASSERT_EQ(mDMU.GetPressureValueInBar(bar, err), 0);
  EXPECT_NEAR(bar, 4.0, 0.002);
}

}  // namespace
