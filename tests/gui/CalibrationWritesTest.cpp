// What the calibration dialogs and the offset write leave in the transmitter when the user presses
// Escape or Cancel while registers are written, answers the questions after a finished run, sends the
// second scaling point without moving the pressure, or types an offset beyond the range. Moments are
// chosen by the register frames seen on the simulated bus, never by a sleep.

#include <QTest>
#include <atomic>
#include <bit>

#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/WriteSafetyTexts.h"
#include "device/DeviceInfo.h"
#include "dialogs/TCalibrationForm.h"
#include "dialogs/TFactoryCalibrationForm.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

sim::SimTransmitter& Tx(uint8_t id) {
  return *dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(id));
}

template <class F>
auto Locked(F f) {
  std::lock_guard lock(sim::Simulation::instance().bus().mutex());
  return f();
}

void SetPressure(uint8_t id, double bar) {
  Locked([&] { Tx(id).setAppliedPressureBar(bar); });
}

// KA and KB of node 1 (TX-B: floats in the primary memory, cells 0x41.. and 0x45..).
std::pair<uint32_t, uint32_t> Registers() {
  return Locked([] {
    auto cells = [](int first) {
      uint32_t bits = 0;
      for (int i = 3; i >= 0; --i)
        bits = bits << 8 | Tx(1).memoryByte(sim::SimTransmitter::kPrimary, first + i);
      return bits;
    };
    return std::pair{cells(0x41), cells(0x45)};
  });
}

// Counts the requests the master sends to node 1 (SDO 0x601), as they pass on the bus.
class RequestCount : public sim::SimEndpoint {
 public:
  RequestCount() {
    Locked([this] { sim::Simulation::instance().bus().attach(this); });
  }
  ~RequestCount() override {
    Locked([this] { sim::Simulation::instance().bus().detach(this); });
  }
  void receive(const CanMsg& msg) override {
    if (msg.Id == 0x601) ++count;
  }
  std::atomic<int> count{0};
};

class CalibrationWritesTest : public GuiFixture {
 protected:
  TMainWindowForm& LaboratoryTxb() {
    WriteIni(QStringLiteral("[Global]\nDKDLabor=1\n"));
    auto& w = OpenBus(QStringLiteral("sim:1=TXB,drift=4"));
    w.ui.SpinEditNodeID->setValue(1);
    w.btnNodeConnectClick();
    WaitForJobs();
    return w;
  }
  // The three steps of the factory dialog, up to "Calibration succeeded.".
  void Measured(TFactoryCalibrationForm& dlg, tCANopenDMU& dmu) {
    dlg.Prepare(dmu);
    WaitForJobs();
    ASSERT_TRUE(dlg.Ready());
    dlg.btnConfirmClick();
    for (double p : {0.0, 10.0, 0.0}) {
      SetPressure(1, p);
      dlg.btnConfirmClick();
      WaitForJobs();
    }
    ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csCalibrationFinished);
  }
};

TEST_F(CalibrationWritesTest, EscapeAndCancelWhileFinishOrRestoreWritesLeaveAWholePair) {
  // The moment: after the n-th request of the finishing or restoring job to the transmitter.
  for (const bool restore : {false, true}) {
    for (const int moment : {0, 1, 4, 7}) {
      SCOPED_TRACE(std::string(restore ? "restore" : "finish") + " after request " + std::to_string(moment));
      auto& w = LaboratoryTxb();
      const auto atStart = Registers();
      TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
      Measured(dlg, *w.mDMU);
      const QString record = dlg.Procedure()->RecordFilePath();
      const int run = dlg.Procedure()->mIniSectionIndex;
      const auto calibrated = Registers();
      ASSERT_NE(calibrated, atStart);
      mPrompter.mShown.clear();
      {
        RequestCount requests;
        if (restore) {
          dlg.ButtonRestoreClick();  // the list, in which this run is neither finished nor cancelled
          EXPECT_TRUE(dlg.ui.MemoHint->toPlainText().contains(CalText::Text(CalText::RunInProgress)));
          EXPECT_TRUE(dlg.ui.btnConfirm->isEnabled()) << "Close stays while the list is shown";
          dlg.ui.SpinEditIniIndex->setValue(run);
          dlg.ButtonRestoreClick();
        } else {
          dlg.btnConfirmClick();  // Close
        }
        ASSERT_TRUE(WaitUntil([&] { return requests.count >= moment || !dlg.JobRunning(); }));
        if (dlg.JobRunning()) {
          EXPECT_FALSE(dlg.ui.btnCancel->isEnabled());
        }
        static_cast<QDialog&>(dlg).reject();  // Escape
        dlg.btnCancelClick();
        WaitForJobs();
      }
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      tCalibrationRecordFile file(record);
      if (restore) {
        EXPECT_EQ(Registers(), atStart);  // the run's registers found at the start, all of them
        EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::Restored).arg(run)});
      } else {
        EXPECT_EQ(Registers(), calibrated);
        EXPECT_TRUE(file.Run(run).finished);
      }
      QFile::remove(record);
    }
  }
}

TEST_F(CalibrationWritesTest, CancelAfterASucceededRunAsksAndKeepsItUnlessToldOtherwise) {
  auto& w = LaboratoryTxb();
  const auto atStart = Registers();
  TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
  Measured(dlg, *w.mDMU);
  const QString record = dlg.Procedure()->RecordFilePath();
  const auto calibrated = Registers();
  bool closed = false;
  QObject::connect(&dlg, &QDialog::finished, [&] { closed = true; });
  // Yes (the default) and Cancel keep the run; the window stays.
  for (IPrompter::Button keep : {IPrompter::Yes, IPrompter::Cancel}) {
    mPrompter.mShown.clear();
    mPrompter.mAnswers = {keep};
    static_cast<QDialog&>(dlg).reject();
    WaitForJobs();
    EXPECT_FALSE(closed);
    EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::KeepSucceeded)});
    EXPECT_EQ(Registers(), calibrated);
  }
  // No discards it: the registers found at the start go back, then the window closes.
  mPrompter.mAnswers = {IPrompter::No};
  dlg.btnCancelClick();
  WaitForJobs();
  EXPECT_TRUE(closed);
  EXPECT_EQ(Registers(), atStart);
  QFile::remove(record);
}

TEST_F(CalibrationWritesTest, TwoPointScalingRefusesASecondPointThatDidNotMove) {
  auto& w = Connected(2);  // TX-A 02.00, 0..16 bar
  TCalibrationForm dlg(mPrompter, w.jobs());
  dlg.Prepare(*w.mDMU);
  SetPressure(2, 4.5);
  dlg.ui.edReferenzValue->setText(DeviceInfo::FixedText(0.0, 3, QLocale::system()));
  dlg.btnConfirmClick();
  WaitForJobs();
  ASSERT_EQ(dlg.State(), TCalibrationForm::csWaitForMBE);
  EXPECT_TRUE(dlg.LiveReadingText().startsWith(CalText::Text(CalText::ReadingNow).arg(QString())));
  // The same 4.5 bar at point 2: refused, nothing sent, the step stays.
  mPrompter.mShown.clear();
  dlg.ui.edReferenzValue->setText(DeviceInfo::FixedText(16.0, 3, QLocale::system()));
  dlg.btnConfirmClick();
  WaitForJobs();
  EXPECT_EQ(dlg.State(), TCalibrationForm::csWaitForMBE);
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(CalText::Text(CalText::PointNotMoved).section(':', 0, 0)))
      << mPrompter.mShown[0].text.toStdString();
  // With the pressure applied, point 2 goes.
  SetPressure(2, 15.0);
  dlg.ui.edReferenzValue->setText(DeviceInfo::FixedText(15.2, 3, QLocale::system()));
  dlg.btnConfirmClick();
  WaitForJobs();
  EXPECT_EQ(dlg.State(), TCalibrationForm::csCalibrationFinished);
  dlg.btnCancelClick();
  WaitForJobs();
}

TEST_F(CalibrationWritesTest, AnOffsetBeyondTheSpanIsRefusedAndALargeOneAsked) {
  auto& w = Connected(1);  // TX-B, 0..10 bar
  auto& t = *w.tabCalibration;
  t.ui.RadioGroupCaliMethod_0->setChecked(true);
  const double before = Locked([] { return Tx(1).inputOffset(); });
  const struct {
    double bar;
    QList<IPrompter::Button> answers;
    int text;  // the message shown first
    IPrompter::Kind kind;
    bool written;
  } cases[] = {
      {50.0, {}, CalText::OffsetBeyondSpan, IPrompter::Kind::Error, false},
      {-10.5, {}, CalText::OffsetBeyondSpan, IPrompter::Kind::Error, false},
      {2.0, {IPrompter::No}, CalText::OffsetLarge, IPrompter::Kind::Warning, false},
      {2.0, {IPrompter::Yes, IPrompter::Yes}, CalText::OffsetLarge, IPrompter::Kind::Warning, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bar);
    mPrompter.mShown.clear();
    mPrompter.mAnswers = c.answers;
    t.ui.EditBoxZeroOffset->setText(DeviceInfo::FixedText(c.bar, 3, QLocale::system()));
    t.btnWriteZeroOffsetClick();
    WaitForJobs();
    ASSERT_FALSE(mPrompter.mShown.isEmpty());
    EXPECT_EQ(mPrompter.mShown[0].kind, c.kind);
    EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(CalText::Text(c.text).section('%', 0, 0)));
    EXPECT_NEAR(Locked([] { return Tx(1).inputOffset(); }), c.written ? c.bar : before, 1e-5);
  }
}

}  // namespace
