// The factory calibration dialog guides through its run in the window's language: a step counter with
// what to do now, a button that names what it does in each state, "Measuring…" while a step runs, the
// old and new registers side by side at the end, and Close alone after success.
#include <QLabel>
#include <QProgressBar>

#include "../unit/common/TextLanguage.h"
#include "GuiFixture.h"
#include "calibration/CalibrationRecordFile.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "dialogs/TFactoryCalibrationForm.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

// Expected texts are fetched by number, so one expectation serves both languages.
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The parameter is the language number, 0 for German and 1 for English. The resource handler is
// global and outlives a test, so its language is saved after the base SetUp and put back after the
// base TearDown; otherwise the last language run here would leak into later tests.
class FactoryGuidanceTest : public GuiFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    mSaved = ResourceHandler.mLanguageId;
  }
  void TearDown() override {
    GuiFixture::TearDown();
    ResourceHandler.mLanguageId = mSaved;
  }
  int Language() const { return GetParam(); }
  // Fails on an "@" left in the text and on any sign of the other language that TextLanguage
  // finds; an empty sign means that none was found.
  void ExpectOwnLanguage(const QString& text) {
    EXPECT_FALSE(text.contains(u'@')) << text.toStdString();
    const QString sign = TextLanguage::OtherLanguageSign(text, Language());
    EXPECT_TRUE(sign.isEmpty()) << "\"" << sign.toStdString() << "\" in: " << text.toStdString();
  }
  int mSaved = 1;
};

INSTANTIATE_TEST_SUITE_P(BothLanguages, FactoryGuidanceTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "German" : "English"; });

// The words of the memo line that starts with pName (a register row of the result table).
QStringList RegisterRow(const QString& memo, const QString& pName) {
  // The blank after the name keeps longer names out. Skipping empty parts swallows the padding
  // between the columns, so a row "KA  1.5  1.6" gives three words.
  for (const QString& line : memo.split(u'\n'))
    if (line.startsWith(pName + u' ')) return line.split(u' ', Qt::SkipEmptyParts);
  // Without such a row the list is empty, and the comparison with three words fails without
  // reading past the end.
  return {};
}

}  // namespace

TEST_P(FactoryGuidanceTest, EveryStepSaysWhereItIsWhatToDoAndWhatItsButtonDoes) {
  struct Case {
    const char* what;
    const char* channel;
    uint8_t node;
    bool floatRegisters;
    bool cycle;
  };
  const Case cases[] = {
      {"TX-B in bar", "sim:1=TXB,drift=4", 1, true, false},
      {"TX-A in psi", "sim:2=TXA,rev=02.00,unit=psi,drift=3", 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nDKDLabor=1\n").arg(Language()));
    // Set before the window opens, so that the window and the texts fetched by T() agree on the
    // language.
    ResourceHandler.mLanguageId = Language();
    auto& w = OpenBus(QString::fromLatin1(c.channel));
    w.ui.SpinEditNodeID->setValue(c.node);
    w.btnNodeConnectClick();
    WaitForJobs();
    // Drops what connecting may have reported, so that the check for no messages at the end of the
    // case speaks for the dialog alone.
    mPrompter.mShown.clear();

    TFactoryCalibrationForm dlg(mPrompter, w.jobs(), Pathes.GetDataPath());
    dlg.Prepare(*w.mDMU);
    WaitForJobs();
    ASSERT_TRUE(dlg.Ready()) << mPrompter.texts().join(u'|').toStdString();
    // Kept now for removing the file at the end of the case.
    const QString record = dlg.Procedure()->RecordFilePath();
    // The type plate names the range once (in bar behind another unit).
    const QString plate = dlg.ui.MemoLabel->toPlainText();
    EXPECT_EQ(plate.count(T(138)), 1) << plate.toStdString();
    // Only the psi device shows bar in brackets. In these two cases float registers and a bar
    // range go together, so the flag serves for both.
    EXPECT_EQ(plate.contains(QStringLiteral(" bar)")), !c.floatRegisters) << plate.toStdString();

    // Collects the button text of each step: a repeated text fails, and last() is the button of
    // the step just checked.
    QStringList buttons;
    auto expectStep = [&](int step) {
      const QString label = dlg.ui.LabelStep->text();
      // The empty third argument cuts the template down to its counter part, for example step 2 of
      // 5, so the rest of the label is free to differ.
      EXPECT_TRUE(label.startsWith(T(836).arg(step).arg(5).arg(QString()))) << label.toStdString();
      ExpectOwnLanguage(label);
      const QString button = dlg.ui.btnConfirm->text();
      ExpectOwnLanguage(button);
      EXPECT_FALSE(buttons.contains(button)) << "the same button text in two steps: " << button.toStdString();
      buttons << button;
      ExpectOwnLanguage(dlg.ui.MemoHint->toPlainText());
      EXPECT_TRUE(dlg.ui.PanelMeasuring->isHidden()) << "nothing runs";
    };
    expectStep(1);
    EXPECT_TRUE(dlg.ui.MemoHint->toPlainText().contains(buttons.last()))
        << "the instructions name the button";
    // The first click only starts the run; step 2 is expected at once, without waiting for a job.
    dlg.btnConfirmClick();
    int step = 2;
    // Three measurements fill steps 2, 3 and 4; step 1 is the start and step 5 the result.
    for (int i = 0; i < 3; ++i) {
      expectStep(step);
      const double bar = dlg.Procedure()->SuggestedBar();  // range start, end, start
      // The pressure to apply stands in the step line, in the unit of the reference field.
      EXPECT_TRUE(dlg.ui.LabelStep->text().contains(dlg.ui.edReferenzValue->text() + u' ' +
                                                    dlg.ui.ComboBoxUnit->currentText()))
          << dlg.ui.LabelStep->text().toStdString();
      EXPECT_TRUE(dlg.ui.MemoHint->toPlainText().contains(buttons.last()));
      // The simulated device gets the same pressure that is entered as reference below, so its
      // drift is what remains to be corrected.
      OnSim([&] {
        dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(c.node))
            ->setAppliedPressureBar(bar);
      });
      // The suggestion is in bar, so it is converted to the unit chosen in the dialog, whose list
      // index is the unit number, and written with that unit's digits and the system's decimal
      // sign, as a user would type it.
      dlg.ui.edReferenzValue->setText(DeviceInfo::FixedText(
          tCANopenDMU::ConvertBarToUnit(uint8_t(dlg.ui.ComboBoxUnit->currentIndex()), bar),
          w.mDMU->GetDisplayDigits(uint8_t(dlg.ui.ComboBoxUnit->currentIndex())), QLocale::system()));
      // The panel has to be checked between this click and WaitForJobs; afterwards the step is
      // over and the panel hidden again.
      dlg.btnConfirmClick();
      // While the step runs: "Measuring…" with a busy bar.
      EXPECT_FALSE(dlg.ui.PanelMeasuring->isHidden());
      EXPECT_EQ(dlg.ui.LabelMeasuring->text(), T(846));
      EXPECT_EQ(dlg.ui.ProgressMeasuring->maximum(), 0) << "a busy bar, no percentage";
      WaitForJobs();
      // After the measurements of steps 2 and 3 the procedure reports the same number; after step
      // 4 it is back at 0.
      ASSERT_EQ(dlg.Procedure()->Step(), step == 4 ? 0 : step) << mPrompter.texts().join(u'|').toStdString();
      ++step;
    }
    ASSERT_EQ(dlg.Procedure()->State(), tFactoryCalibration::csCalibrationFinished);
    expectStep(5);
    EXPECT_EQ(dlg.ui.btnConfirm->text(), T(509));
    EXPECT_TRUE(dlg.ui.btnCancel->isHidden()) << "Close alone after success";
    EXPECT_TRUE(dlg.ui.edReferenzValue->isHidden());
    // Old and new registers side by side.
    const tFactoryCalibration& p = *dlg.Procedure();
    const QString memo = dlg.ui.MemoHint->toPlainText();
    // Formats a register as the table shows it: float registers through the record file's own
    // float format, the others as whole numbers.
    auto fmt = [&](double v) {
      return c.floatRegisters ? tCalibrationRecordFile::FloatText(float(v)) : QString::number(qint64(v));
    };
    const QStringList zero = RegisterRow(memo, c.floatRegisters ? "KA" : "ZS");
    const QStringList span = RegisterRow(memo, c.floatRegisters ? "KB" : "FS");
    const double oldZero = c.floatRegisters ? p.mOld_KA : p.mOld_ZS;
    const double newZero = c.floatRegisters ? p.mNew_KA : p.mNew_ZS;
    const double oldSpan = c.floatRegisters ? p.mOld_KB : p.mOld_FS;
    const double newSpan = c.floatRegisters ? p.mNew_KB : p.mNew_FS;
    // With equal values, swapped old and new columns would go unnoticed.
    ASSERT_NE(oldSpan, newSpan) << "drifted registers change";
    // The row's own first word is put into the expected list, so the comparison demands exactly
    // three words, with the old value before the new one.
    EXPECT_EQ(zero, (QStringList{zero.value(0), fmt(oldZero), fmt(newZero)})) << memo.toStdString();
    EXPECT_EQ(span, (QStringList{span.value(0), fmt(oldSpan), fmt(newSpan)})) << memo.toStdString();
    EXPECT_TRUE(memo.contains(T(849)) && memo.contains(T(850))) << "the columns are titled";

    dlg.btnConfirmClick();
    EXPECT_FALSE(dlg.ui.PanelMeasuring->isHidden()) << "finishing says so";
    WaitForJobs();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join(u'|').toStdString();
    QFile::remove(record);
    if (w.ui.btnCAN_Close->isEnabled()) w.mCAN.Close();
    // The next case opens its own window on another channel, so this one has to be gone first.
    mWindow.reset();
  }
}
