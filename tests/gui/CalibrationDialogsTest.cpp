// The two calibration dialogs on simulated transmitters: the customer's two-point scaling with its key
// filter and cycle, and the factory calibration with record file, cancel and restore. Their device work
// runs as jobs: the tests wait for them (WaitForJobs) before they look at the result.

#include <QDir>
#include <QTest>
#include <atomic>
#include <bit>
#include <optional>
#include <utility>

#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "TTabService.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "common/Utils.h"
#include "device/DeviceInfo.h"
#include "dialogs/TCalibrationForm.h"
#include "dialogs/TFactoryCalibrationForm.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

sim::SimTransmitter& Tx(uint8_t id) {
  return *dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(id));
}

void SetPressure(uint8_t id, double bar) {
  OnSim([&] { Tx(id).setAppliedPressureBar(bar); });
}

class CalibrationDialogsTest : public GuiFixture {
 protected:
  // Prepares the factory dialog (the type plate is read in a job); true when it is to be shown.
  bool Prepared(TFactoryCalibrationForm& dlg, tCANopenDMU& dmu) {
    dlg.Prepare(dmu);
    WaitForJobs();
    return dlg.Ready();
  }
  // The window in laboratory mode on a TX-B with drifted registers, connected to it.
  TMainWindowForm& LaboratoryTxb() {
    WriteIni(QStringLiteral("[Global]\nDKDLabor=1\n"));
    auto& w = OpenBus(QStringLiteral("sim:1=TXB,drift=4"));
    w.ui.SpinEditNodeID->setValue(1);
    w.btnNodeConnectClick();
    WaitForJobs();
    return w;
  }
};

QString Fixed(double v, int digits) {
  return DeviceInfo::FixedText(v, digits, QLocale::system());
}

TEST_F(CalibrationDialogsTest, TwoPointScalingSuggestsTheLimitsAndStores) {
  auto& w = Connected(2);  // TX-A 02.00, 0..16 bar
  tCANopenDMU& dmu = *w.mDMU;
  TCalibrationForm dlg(mPrompter, w.jobs());
  dlg.Prepare(dmu);
  EXPECT_FALSE(dlg.ui.PanelCaliCycle->isHidden());
  EXPECT_EQ(dlg.ui.edReferenzValue->text(), Fixed(0.0, dmu.GetDisplayDigits(1)));
  EXPECT_EQ(dlg.ui.ComboBoxUnit->currentIndex(), 1);
  EXPECT_TRUE(dlg.ui.btnConfirm->isEnabled());

  // The key filter: a second separator and letters are dropped, a sign only at the start.
  dlg.ui.edReferenzValue->clear();
  QTest::keyClicks(dlg.ui.edReferenzValue, QStringLiteral("0x.1.2-"));
  EXPECT_EQ(dlg.ui.edReferenzValue->text(), QStringLiteral("0") + QLocale::system().decimalPoint() + "12");
  EXPECT_TRUE(dlg.ui.btnConfirm->isEnabled());
  dlg.ui.edReferenzValue->clear();
  EXPECT_FALSE(dlg.ui.btnConfirm->isEnabled());

  // Point 1 in bar, point 2 typed in psi after a unit change.
  SetPressure(2, 0.1);
  dlg.ui.edReferenzValue->setText(Fixed(0.1, 3));
  dlg.btnConfirmClick();
  EXPECT_FALSE(dlg.ui.btnConfirm->isEnabled()) << "while the point is on its way";
  WaitForJobs();
  ASSERT_EQ(dlg.State(), TCalibrationForm::csWaitForMBE);
  EXPECT_EQ(dlg.ui.edReferenzValue->text(), Fixed(16.0, dmu.GetDisplayDigits(1)));
  dlg.ui.ComboBoxUnit->setCurrentIndex(6);
  dlg.ComboBoxUnitChange();
  // The range end converted into psi, never the end divided by 10^decimals.
  EXPECT_EQ(dlg.ui.edReferenzValue->text(),
            Fixed(tCANopenDMU::ConvertBarToUnit(6, 16.0), dmu.GetDisplayDigits(6)));
  SetPressure(2, 15.0);
  dlg.ui.edReferenzValue->setText(Fixed(tCANopenDMU::ConvertBarToUnit(6, 15.2), 4));
  dlg.btnConfirmClick();
  WaitForJobs();
  ASSERT_EQ(dlg.State(), TCalibrationForm::csCalibrationFinished);
  EXPECT_TRUE(dlg.ui.edReferenzValue->isHidden());

  dlg.ui.SpinEditCaliCycle->setValue(6);
  EXPECT_EQ(dlg.ui.DateTimePickerCaliDate->date(), QDate::currentDate().addMonths(6));
  dlg.btnConfirmClick();
  WaitForJobs();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(mPrompter.texts(), QStringList{ResourceHandler.getResourceString(123)});
  // Stored and reset: the device now reads the points taught.
  SetPressure(2, 15.0);
  double bar = 0;
  uint32_t err = 0;
  ASSERT_EQ(dmu.GetPressureValueInBar(bar, err), 0);
  EXPECT_NEAR(bar, 15.2, 0.01);
  EXPECT_EQ(OnSim([] { return Tx(2).memoryByte(0, 0x46); }), QDate::currentDate().addMonths(6).month());
}

TEST_F(CalibrationDialogsTest, TwoPointCancelResetsAndTXBHidesTheCycle) {
  // Cancel after the point was sent, and while its job is still on its way: either way the reset runs
  // after the point has stopped (not cancelled with it), shows only its own message and discards the
  // point, and the dialog closes after it.
  for (bool whileSending : {false, true}) {
    SCOPED_TRACE(whileSending);
    auto& w = Connected(1);  // TX-B
    mPrompter.mShown.clear();
    TCalibrationForm dlg(mPrompter, w.jobs());
    bool closed = false;
    QObject::connect(&dlg, &QDialog::finished, [&] { closed = true; });
    dlg.Prepare(*w.mDMU);
    EXPECT_TRUE(dlg.ui.PanelCaliCycle->isHidden());
    dlg.ui.edReferenzValue->setText(QStringLiteral("1"));
    dlg.btnConfirmClick();
    if (!whileSending) {
      WaitForJobs();
      ASSERT_EQ(dlg.State(), TCalibrationForm::csWaitForMBE);
      EXPECT_NE(OnSim([] { return Tx(1).scalingStart(); }), 0.0);
    }
    dlg.btnCancelClick();
    EXPECT_FALSE(closed) << "not before the reset has run";
    WaitForJobs();
    EXPECT_TRUE(closed);
    EXPECT_EQ(mPrompter.texts(), QStringList{ResourceHandler.getResourceString(126)});
    EXPECT_EQ(OnSim([] { return Tx(1).scalingStart(); }), 0.0);  // discarded at the reset
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
}

TEST_F(CalibrationDialogsTest, FactoryCalibrationWalkThroughAndRestore) {
  auto& w = LaboratoryTxb();
  ASSERT_TRUE(w.TabVisible(w.tabService));
  tCANopenDMU& dmu = *w.mDMU;
  const QString dataPath = Pathes.GetDataPath();
  QString record;
  {
    TFactoryCalibrationForm dlg(mPrompter, w.jobs(), dataPath);
    ASSERT_TRUE(Prepared(dlg, dmu));
    record = dlg.Procedure()->RecordFilePath();
    QFile::remove(record);
    EXPECT_TRUE(dlg.ui.MemoLabel->toPlainText().startsWith(CalText::Text(CalText::SerialNumber) + "2100001"));
    EXPECT_TRUE(dlg.ui.PanelCaliCycle->isHidden());
    EXPECT_TRUE(dlg.ui.edReferenzValue->isHidden());
    dlg.btnConfirmClick();  // settings confirmed
    EXPECT_FALSE(dlg.ui.ButtonRestore->isEnabled());
    for (double p : {0.0, 10.0, 0.0}) {
      SetPressure(1, p);
      EXPECT_EQ(dlg.ui.edReferenzValue->text(), Fixed(p, dmu.GetDisplayDigits(1)));
      dlg.btnConfirmClick();
      EXPECT_FALSE(dlg.ui.btnConfirm->isEnabled()) << "while the step runs";
      WaitForJobs();
      EXPECT_TRUE(dlg.ui.btnConfirm->isEnabled());
    }
    ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csCalibrationFinished);
    EXPECT_EQ(dlg.ui.btnConfirm->text(), ResourceHandler.getResourceString(509));
    dlg.btnConfirmClick();
    WaitForJobs();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  SetPressure(1, 10.0);
  EXPECT_NEAR(OnSim([] { return Tx(1).fieldValueDigits(); }), 60000, 2);

  // A second run, cancelled after its first step, then the restore of run 1.
  {
    TFactoryCalibrationForm dlg(mPrompter, w.jobs(), dataPath);
    ASSERT_TRUE(Prepared(dlg, dmu));
    dlg.btnConfirmClick();
    SetPressure(1, 0.0);
    dlg.btnConfirmClick();
    WaitForJobs();
    dlg.btnCancelClick();
    WaitForJobs();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  mPrompter.mShown.clear();
  TFactoryCalibrationForm dlg(mPrompter, w.jobs(), dataPath);
  ASSERT_TRUE(Prepared(dlg, dmu));
  dlg.ButtonRestoreClick();
  const QStringList lines = dlg.ui.MemoHint->toPlainText().split('\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], CalText::Text(CalText::RecordsHeader));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1 : ")));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("2 : ")));
  // Finished or cancelled, and the new registers of the finished run.
  EXPECT_TRUE(lines[2].contains(CalText::Text(CalText::RunFinished) + "  KA=")) << lines[2].toStdString();
  EXPECT_TRUE(lines[2].contains("  KB=15"));
  EXPECT_TRUE(lines[3].endsWith(CalText::Text(CalText::RunCancelled))) << lines[3].toStdString();
  EXPECT_FALSE(dlg.ui.SpinEditIniIndex->isHidden());
  EXPECT_EQ(dlg.ui.SpinEditIniIndex->value(), 2);
  EXPECT_FALSE(dlg.ui.btnConfirm->isEnabled());
  dlg.ui.SpinEditIniIndex->setValue(1);
  dlg.ButtonRestoreClick();
  WaitForJobs();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::Restored).arg(1)});
  SetPressure(1, 0.0);
  EXPECT_NEAR(OnSim([] { return Tx(1).fieldValueDigits(); }), 8000,
              2);  // the drifted registers of before run 1
  EXPECT_EQ(QFileInfo(record).fileName(), QStringLiteral("2100001 24-05.ini"));
  QFile::remove(record);
}

// Notes when the transmitter is reset by NMT (the activation of written registers, before its wait).
class ResetWatch : public sim::SimEndpoint {
 public:
  ResetWatch() {
    OnSim([&] { sim::Simulation::instance().bus().attach(this); });
  }
  ~ResetWatch() override {
    OnSim([&] { sim::Simulation::instance().bus().detach(this); });
  }
  void receive(const CanMsg& msg) override {
    if (msg.Id == 0 && msg.Data[0] == 0x81) ++resets;
  }
  std::atomic<int> resets{0};
};

// Waits of the procedures take their real time while it lives (the tests run with the waits skipped).
class RealWaits {
 public:
  RealWaits() : mOld(DelayScale()) { SetDelayScale(1.0); }
  ~RealWaits() { SetDelayScale(mOld); }

 private:
  double mOld;
};

TEST_F(CalibrationDialogsTest, FactoryCancelInsideAStepWritesTheStartRegistersBackBeforeClosing) {
  auto& w = LaboratoryTxb();
  tCANopenDMU& dmu = *w.mDMU;
  // The TX-B keeps KA and KB as floats in its primary memory, cells 0x41.. and 0x45...
  auto registers = [] {
    return OnSim([] {
      auto cells = [](int first) {
        uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
          bits = bits << 8 | Tx(1).memoryByte(sim::SimTransmitter::kPrimary, first + i);
        return bits;
      };
      return std::pair{cells(0x41), cells(0x45)};
    });
  };
  const auto atStart = registers();
  ASSERT_NE(atStart.first, std::bit_cast<uint32_t>(sim::SimTransmitter::kFactoryKA)) << "drifted";

  TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
  ASSERT_TRUE(Prepared(dlg, dmu));
  const QString record = dlg.Procedure()->RecordFilePath();
  QFile::remove(record);
  std::optional<std::pair<uint32_t, uint32_t>> atClose;
  QObject::connect(&dlg, &QDialog::finished, [&] { atClose = registers(); });

  dlg.btnConfirmClick();  // settings confirmed
  for (double p : {0.05, 9.95}) {
    SetPressure(1, p);
    dlg.ui.edReferenzValue->setText(Fixed(p, 2));
    dlg.btnConfirmClick();
    WaitForJobs();
  }
  ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csWaitForMBA2);
  ASSERT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();

  // Step 3 raises the zero register by a step and activates it: cancel inside the wait that follows.
  SetPressure(1, 0.05);
  dlg.ui.edReferenzValue->setText(Fixed(0.05, 2));
  {
    RealWaits waits;
    ResetWatch watch;
    dlg.btnConfirmClick();
    ASSERT_TRUE(WaitUntil([&] { return watch.resets > 0; }, 10000)) << "the step did not reach its wait";
    dlg.btnCancelClick();
    EXPECT_FALSE(atClose) << "the dialog waits for the write-back";
    WaitForJobs();
  }
  ASSERT_TRUE(atClose) << "closed after the write-back";
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(*atClose, atStart) << "written back before the dialog closed";
  EXPECT_EQ(registers(), atStart) << "the cancelled step wrote nothing after the write-back";
  // The step's cancelled exchanges show nothing; the write-back tells what it does.
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::CancelWriteBack)});

  tCalibrationRecordFile file(record);
  ASSERT_EQ(file.SectionCount(), 1);
  float ka = 0, kb = 0;
  QString bad;
  ASSERT_TRUE(file.OldFloats(1, ka, kb, bad)) << bad.toStdString();
  EXPECT_EQ(std::bit_cast<uint32_t>(ka), atStart.first);
  EXPECT_EQ(std::bit_cast<uint32_t>(kb), atStart.second);
  QFile::remove(record);
}

TEST_F(CalibrationDialogsTest, ReferenceFieldReplacesTheSuggestionConvertsUnitsAndWarnsWhenFarOff) {
  auto& w = Connected(2);  // TX-A 02.00, 0..16 bar
  tCANopenDMU& dmu = *w.mDMU;
  TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
  ASSERT_TRUE(Prepared(dlg, dmu));
  QFile::remove(dlg.Procedure()->RecordFilePath());
  dlg.btnConfirmClick();  // settings confirmed
  QLineEdit* edit = dlg.ui.edReferenzValue;
  const QString dp = QLocale::system().decimalPoint();

  // Ctrl+A selects the suggestion, and typing replaces it.
  edit->deselect();
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QStringLiteral("0.05"));
  EXPECT_EQ(edit->text(), "0" + dp + "05");
  // Taking the focus selects the whole text.
  edit->deselect();
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(edit, &focus);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->selectedText(), edit->text());

  // 5 bar typed where the range start is to be applied: a warning, and No keeps the step unmeasured.
  edit->setText("5");
  mPrompter.mAnswers = {IPrompter::No};
  dlg.btnConfirmClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Warning);
  EXPECT_EQ(mPrompter.mShown[0].text, CalText::Text(CalText::ReferenceFar)
                                          .arg(Fixed(5.0, dmu.GetDisplayDigits(1)) + " bar",
                                               Fixed(0.0, dmu.GetDisplayDigits(1)) + " bar"));
  EXPECT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csWaitForMBA);
  EXPECT_EQ(edit->selectedText(), "5");
  edit->setText(Fixed(0.05, 3));
  SetPressure(2, 0.05);
  dlg.btnConfirmClick();  // near: no question
  WaitForJobs();
  ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csWaitForMBE);
  EXPECT_EQ(mPrompter.mShown.size(), 1);

  // A unit change converts the number: 16 bar become 232.06 psi, not 16 psi.
  EXPECT_EQ(edit->text(), Fixed(16.0, dmu.GetDisplayDigits(1)));
  dlg.ui.ComboBoxUnit->setCurrentIndex(6);
  dlg.ComboBoxUnitChange();
  EXPECT_EQ(edit->text(), Fixed(tCANopenDMU::ConvertBarToUnit(6, 16.0), dmu.GetDisplayDigits(6)));
  dlg.ui.ComboBoxUnit->setCurrentIndex(1);
  dlg.ComboBoxUnitChange();
  EXPECT_EQ(edit->text(), Fixed(16.0, dmu.GetDisplayDigits(1)));
  dlg.btnCancelClick();
  WaitForJobs();
  QFile::remove(dlg.Procedure()->RecordFilePath());
}

TEST_F(CalibrationDialogsTest, SilentDeviceAtCancelOffersCloseAnyway) {
  auto& w = Connected(1);  // TX-B
  TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
  ASSERT_TRUE(Prepared(dlg, *w.mDMU));
  const QString record = dlg.Procedure()->RecordFilePath();
  QFile::remove(record);
  bool closed = false;
  QObject::connect(&dlg, &QDialog::finished, [&] { closed = true; });
  dlg.btnConfirmClick();
  SetPressure(1, 0.0);
  dlg.btnConfirmClick();
  WaitForJobs();
  ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csWaitForMBE);
  OnSim([] { Tx(1).applyCommonOption(QStringLiteral("silent"), QString()); });
  dlg.btnCancelClick();
  WaitForJobs();
  EXPECT_FALSE(closed);
  EXPECT_EQ(dlg.ui.btnCancel->text(), CalText::Text(CalText::CloseAnyway));
  EXPECT_EQ(dlg.ui.btnConfirm->text(), CalText::Text(CalText::WriteBackAgain));
  EXPECT_EQ(dlg.ui.MemoHint->toPlainText(), dlg.Procedure()->WriteBackWarning());
  // Escape is "Close anyway" now: the warning once more; Cancel there keeps the window.
  mPrompter.mShown.clear();
  mPrompter.mAnswers = {IPrompter::Cancel};
  QDialog& escape = dlg;  // what Escape and the close box call
  escape.reject();
  EXPECT_FALSE(closed);
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Warning);
  EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(dlg.Procedure()->WriteBackWarning()));
  escape.reject();
  EXPECT_TRUE(closed);
  QFile::remove(record);
}

TEST_F(CalibrationDialogsTest, FactoryDialogRefusesATypeWithoutRegistersAndPastDates) {
  auto& w = Connected(3);  // M-7*
  TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
  ASSERT_TRUE(Prepared(dlg, *w.mDMU));
  EXPECT_FALSE(dlg.ui.PanelCaliCycle->isHidden());
  dlg.ui.DateTimePickerCaliDate->setDate(QDate::currentDate().addDays(-3));
  dlg.DateTimePickerCaliDateExit();
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::PastDate)});
  EXPECT_EQ(dlg.ui.DateTimePickerCaliDate->date(), QDate::currentDate().addMonths(12));
  dlg.ButtonRestoreClick();  // no record yet
  EXPECT_EQ(mPrompter.texts().last(), CalText::Text(CalText::NoRecords));

  mPrompter.mShown.clear();
  InJob([&] { w.mDMU->setDMUType(dtCRV_J1939); });
  TFactoryCalibrationForm refused(mPrompter, w.jobs(), Pathes.GetDataPath());
  EXPECT_FALSE(Prepared(refused, *w.mDMU));
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::NoRegisters)});
}

TEST_F(CalibrationDialogsTest, Pictures) {
  const QString dir = qEnvironmentVariable("SENDARO_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "SENDARO_SHOTS not set";
  QDir().mkpath(dir);
  for (int lang : {0, 1}) {
    const QString suffix = lang == 0 ? QStringLiteral("_de.png") : QStringLiteral("_en.png");
    auto save = [&](QWidget& d, const char* name) {
      d.show();
      QCoreApplication::processEvents();
      d.grab().save(QDir(dir).filePath(QLatin1String(name) + suffix));
    };
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nDKDLabor=1\n").arg(lang));
    auto& w = OpenBus(QStringLiteral("sim:2=TXA,drift=3"));
    w.ui.SpinEditNodeID->setValue(2);
    w.btnNodeConnectClick();
    WaitForJobs();
    {
      TCalibrationForm dlg(mPrompter, w.jobs());
      dlg.Prepare(*w.mDMU);
      save(dlg, "20_twopoint");
      dlg.ui.edReferenzValue->setText(QStringLiteral("0"));
      dlg.btnConfirmClick();
      WaitForJobs();
      dlg.btnConfirmClick();
      WaitForJobs();
      save(dlg, "21_twopoint_finished");
      dlg.btnCancelClick();
      WaitForJobs();
    }
    {
      TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
      ASSERT_TRUE(Prepared(dlg, *w.mDMU));
      save(dlg, "22_factory");
      dlg.btnConfirmClick();
      dlg.btnConfirmClick();
      WaitForJobs();
      save(dlg, "23_factory_mbe");
      dlg.btnCancelClick();
      WaitForJobs();
      dlg.ButtonRestoreClick();
      save(dlg, "24_factory_restore");
    }
    {
      // A whole run: the step counter at its end, the old and new registers, Close alone.
      TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
      ASSERT_TRUE(Prepared(dlg, *w.mDMU));
      dlg.btnConfirmClick();
      for (double p : {0.0, 16.0, 0.0}) {
        SetPressure(2, p);
        if (p == 16.0) {
          RealWaits real;  // the step is caught while it measures
          dlg.btnConfirmClick();
          save(dlg, "26_factory_measuring");
          WaitForJobs();
          continue;
        }
        dlg.btnConfirmClick();
        WaitForJobs();
      }
      save(dlg, "27_factory_finished");
      dlg.btnConfirmClick();
      WaitForJobs();
    }
    w.SetTabVisible(w.tabCalibration, true);
    w.resize(730, 500);
    w.show();
    w.ui.PageControl->setCurrentWidget(w.tabCalibration);
    w.tabCalibration->ui.RadioGroupCaliMethod_0->setChecked(true);
    w.tabCalibration->btnReadZeroOffsetClick();
    WaitForJobs();
    save(w, "25_calibration_tab");
    mWindow.reset();
  }
}

}  // namespace
