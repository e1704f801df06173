// The two calibration dialogs on simulated transmitters: the customer's two-point scaling with its key
// filter and cycle, and the factory calibration with record file, cancel and restore.

#include <QDir>
#include <QTest>

#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "TTabService.h"
#include "calibration/CalibrationTexts.h"
#include "device/DeviceInfo.h"
#include "dialogs/TCalibrationForm.h"
#include "dialogs/TFactoryCalibrationForm.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

using CalibrationDialogsTest = GuiFixture;

sim::SimTransmitter& Tx(uint8_t id) {
  return *dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(id));
}

QString Fixed(double v, int digits) {
  return DeviceInfo::FixedText(v, digits, QLocale::system());
}

TEST_F(CalibrationDialogsTest, TwoPointScalingSuggestsTheLimitsAndStores) {
  auto& w = Connected(2);  // TX-A 02.00, 0..16 bar
  tCANopenDMU& dmu = *w.mDMU;
  TCalibrationForm dlg(mPrompter);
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
  Tx(2).setAppliedPressureBar(0.1);
  dlg.ui.edReferenzValue->setText(Fixed(0.1, 3));
  dlg.btnConfirmClick();
  ASSERT_EQ(dlg.State(), TCalibrationForm::csWaitForMBE);
  EXPECT_EQ(dlg.ui.edReferenzValue->text(), Fixed(16.0, dmu.GetDisplayDigits(1)));
  dlg.ui.ComboBoxUnit->setCurrentIndex(6);
  dlg.ComboBoxUnitChange();
  // The range end converted into psi, never the end divided by 10^decimals.
  EXPECT_EQ(dlg.ui.edReferenzValue->text(),
            Fixed(tCANopenDMU::ConvertBarToUnit(6, 16.0), dmu.GetDisplayDigits(6)));
  Tx(2).setAppliedPressureBar(15.0);
  dlg.ui.edReferenzValue->setText(Fixed(tCANopenDMU::ConvertBarToUnit(6, 15.2), 4));
  dlg.btnConfirmClick();
  ASSERT_EQ(dlg.State(), TCalibrationForm::csCalibrationFinished);
  EXPECT_TRUE(dlg.ui.edReferenzValue->isHidden());

  dlg.ui.SpinEditCaliCycle->setValue(6);
  EXPECT_EQ(dlg.ui.DateTimePickerCaliDate->date(), QDate::currentDate().addMonths(6));
  dlg.btnConfirmClick();
  EXPECT_EQ(mPrompter.texts(), QStringList{ResourceHandler.getResourceString(123)});
  // Stored and reset: the device now reads the points taught.
  Tx(2).setAppliedPressureBar(15.0);
  double bar = 0;
  uint32_t err = 0;
  ASSERT_EQ(dmu.GetPressureValueInBar(bar, err), 0);
  EXPECT_NEAR(bar, 15.2, 0.01);
  EXPECT_EQ(Tx(2).memoryByte(0, 0x46), QDate::currentDate().addMonths(6).month());
}

TEST_F(CalibrationDialogsTest, TwoPointCancelResetsAndTXBHidesTheCycle) {
  auto& w = Connected(1);  // TX-B
  TCalibrationForm dlg(mPrompter);
  dlg.Prepare(*w.mDMU);
  EXPECT_TRUE(dlg.ui.PanelCaliCycle->isHidden());
  dlg.ui.edReferenzValue->setText(QStringLiteral("1"));
  dlg.btnConfirmClick();
  ASSERT_EQ(dlg.State(), TCalibrationForm::csWaitForMBE);
  EXPECT_NE(Tx(1).scalingStart(), 0.0);
  dlg.btnCancelClick();
  EXPECT_EQ(mPrompter.texts(), QStringList{ResourceHandler.getResourceString(126)});
  EXPECT_EQ(Tx(1).scalingStart(), 0.0);  // discarded at the reset
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(CalibrationDialogsTest, FactoryCalibrationWalkThroughAndRestore) {
  WriteIni(QStringLiteral("[Global]\nDKDLabor=1\n"));
  auto& w = Open(QStringLiteral("sim:1=TXB,drift=4"));
  w.btnCAN_InitClick();
  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  ASSERT_TRUE(w.TabVisible(w.tabService));
  tCANopenDMU& dmu = *w.mDMU;
  const QString dataPath = Pathes.GetDataPath();
  QString record;
  {
    TFactoryCalibrationForm dlg(mPrompter, dataPath);
    ASSERT_TRUE(dlg.Prepare(dmu));
    record = dlg.Procedure()->RecordFilePath();
    QFile::remove(record);
    EXPECT_TRUE(dlg.ui.MemoLabel->toPlainText().startsWith(CalText::Text(CalText::SerialNumber) + "2100001"));
    EXPECT_TRUE(dlg.ui.PanelCaliCycle->isHidden());
    EXPECT_TRUE(dlg.ui.edReferenzValue->isHidden());
    dlg.btnConfirmClick();  // settings confirmed
    EXPECT_FALSE(dlg.ui.ButtonRestore->isEnabled());
    for (double p : {0.0, 10.0, 0.0}) {
      Tx(1).setAppliedPressureBar(p);
      EXPECT_EQ(dlg.ui.edReferenzValue->text(), Fixed(p, dmu.GetDisplayDigits(1)));
      dlg.btnConfirmClick();
      EXPECT_TRUE(dlg.ui.btnConfirm->isEnabled());
    }
    ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csCalibrationFinished);
    EXPECT_EQ(dlg.ui.btnConfirm->text(), ResourceHandler.getResourceString(509));
    dlg.btnConfirmClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  Tx(1).setAppliedPressureBar(10.0);
  EXPECT_NEAR(Tx(1).fieldValueDigits(), 60000, 2);

  // A second run, cancelled after its first step, then the restore of run 1.
  {
    TFactoryCalibrationForm dlg(mPrompter, dataPath);
    ASSERT_TRUE(dlg.Prepare(dmu));
    dlg.btnConfirmClick();
    Tx(1).setAppliedPressureBar(0.0);
    dlg.btnConfirmClick();
    dlg.btnCancelClick();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  mPrompter.mShown.clear();
  TFactoryCalibrationForm dlg(mPrompter, dataPath);
  ASSERT_TRUE(dlg.Prepare(dmu));
  dlg.ButtonRestoreClick();
  const QStringList lines = dlg.ui.MemoHint->toPlainText().split('\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], CalText::Text(CalText::RecordsHeader));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1 : ")));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("2 : ")));
  EXPECT_FALSE(dlg.ui.SpinEditIniIndex->isHidden());
  EXPECT_EQ(dlg.ui.SpinEditIniIndex->value(), 2);
  EXPECT_FALSE(dlg.ui.btnConfirm->isEnabled());
  dlg.ui.SpinEditIniIndex->setValue(1);
  dlg.ButtonRestoreClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::Restored).arg(1)});
  Tx(1).setAppliedPressureBar(0.0);
  EXPECT_NEAR(Tx(1).fieldValueDigits(), 8000, 2);  // the drifted registers of before run 1
  EXPECT_EQ(QFileInfo(record).fileName(), QStringLiteral("2100001 24-05.ini"));
  QFile::remove(record);
}

TEST_F(CalibrationDialogsTest, FactoryDialogRefusesATypeWithoutRegistersAndPastDates) {
  auto& w = Connected(3);  // M-7*
  TFactoryCalibrationForm dlg(mPrompter, Pathes.GetDataPath());
  ASSERT_TRUE(dlg.Prepare(*w.mDMU));
  EXPECT_FALSE(dlg.ui.PanelCaliCycle->isHidden());
  dlg.ui.DateTimePickerCaliDate->setDate(QDate::currentDate().addDays(-3));
  dlg.DateTimePickerCaliDateExit();
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::PastDate)});
  EXPECT_EQ(dlg.ui.DateTimePickerCaliDate->date(), QDate::currentDate().addMonths(12));
  dlg.ButtonRestoreClick();  // no record yet
  EXPECT_EQ(mPrompter.texts().last(), CalText::Text(CalText::NoRecords));

  mPrompter.mShown.clear();
  w.mDMU->setDMUType(dtCRV_J1939);
  TFactoryCalibrationForm refused(mPrompter, Pathes.GetDataPath());
  EXPECT_FALSE(refused.Prepare(*w.mDMU));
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
    auto& w = Open(QStringLiteral("sim:2=TXA,drift=3"));
    w.btnCAN_InitClick();
    w.ui.SpinEditNodeID->setValue(2);
    w.btnNodeConnectClick();
    {
      TCalibrationForm dlg(mPrompter);
      dlg.Prepare(*w.mDMU);
      save(dlg, "20_twopoint");
      dlg.ui.edReferenzValue->setText(QStringLiteral("0"));
      dlg.btnConfirmClick();
      dlg.btnConfirmClick();
      save(dlg, "21_twopoint_finished");
      dlg.btnCancelClick();
    }
    {
      TFactoryCalibrationForm dlg(mPrompter, Pathes.GetDataPath());
      ASSERT_TRUE(dlg.Prepare(*w.mDMU));
      save(dlg, "22_factory");
      dlg.btnConfirmClick();
      dlg.btnConfirmClick();
      save(dlg, "23_factory_mbe");
      dlg.btnCancelClick();
      dlg.ButtonRestoreClick();
      save(dlg, "24_factory_restore");
    }
    w.SetTabVisible(w.tabCalibration, true);
    w.resize(730, 500);
    w.show();
    w.ui.PageControl->setCurrentWidget(w.tabCalibration);
    w.tabCalibration->ui.RadioGroupCaliMethod_0->setChecked(true);
    w.tabCalibration->btnReadZeroOffsetClick();
    save(w, "25_calibration_tab");
    mWindow.reset();
  }
}

}  // namespace
