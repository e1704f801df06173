// The "Adjustment" tab: input offset in any unit, autozero, the store question, the date group per type.

#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "calibration/CalibrationTexts.h"
#include "device/DeviceInfo.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

using CalibrationTabTest = GuiFixture;

// The id must name a node that is a SimTransmitter, because the cast result is dereferenced
// directly. Each call in these tests sits inside an OnSim lambda; keep new ones there too.
sim::SimTransmitter& Tx(uint8_t id) {
  return *dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(id));
}

TEST_F(CalibrationTabTest, OffsetInAnotherUnitWrittenStoredAndReadBack) {
  auto& w = Connected(1);  // TX-B, bar
  auto& t = *w.tabCalibration;
  EXPECT_EQ(t.ui.ComboBoxUnitCalibration->currentIndex(), 1);
  // isHidden() reports the widget's own hide flag, so the check holds even when the tab page
  // around it is not on screen, where isVisible() would be false.
  EXPECT_TRUE(t.ui.GroupBoxZeroOffset->isHidden());  // two-point scaling is the design choice
  t.ui.RadioGroupCaliMethod_0->setChecked(true);
  EXPECT_FALSE(t.ui.GroupBoxZeroOffset->isHidden());
  EXPECT_TRUE(t.ui.GroupBoxInputScaling->isHidden());

  t.ui.ComboBoxUnitCalibration->setCurrentIndex(6);  // psi
  // Text that is no number must disable the write button, and the valid number after it must
  // enable it again.
  t.ui.EditBoxZeroOffset->setText(QStringLiteral("x"));
  EXPECT_FALSE(t.ui.btnWriteZeroOffset->isEnabled());
  // 7.251885 psi is about 0.5 bar. Rounded to four decimals the field holds 7.2519, which converts
  // back to about 0.500001 bar, well inside the 1e-5 tolerance used below.
  t.ui.EditBoxZeroOffset->setText(DeviceInfo::FixedText(7.251885, 4, QLocale::system()));
  EXPECT_TRUE(t.ui.btnWriteZeroOffset->isEnabled());
  const QString written = t.ui.EditBoxZeroOffset->text();
  // Answers are queued before the click. This Yes goes to text 151, the question whether to store
  // the offset.
  mPrompter.mAnswers = {IPrompter::Yes};
  t.btnWriteZeroOffsetClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{ResourceHandler.getResourceString(151)});
  EXPECT_NEAR(OnSim([] { return Tx(1).inputOffset(); }), 0.5, 1e-5);  // stored: it survived the reset
  EXPECT_EQ(w.ui.MainStatusBar->currentMessage(),
            ResourceHandler.getResourceString(2706).arg(
                ResourceHandler.getResourceString(2704).arg(written + QStringLiteral(" psi"))))
      << "the user learns the offset was stored";

  // Emptied first, so that the text compared below can only come from the read.
  t.ui.EditBoxZeroOffset->clear();
  t.btnReadZeroOffsetClick();
  WaitForJobs();
  // The read-back is shown with the digits the DMU gives for unit 6, not with the four that were
  // typed, so the expected text is built from 0.5 bar again.
  const int digits = w.mDMU->GetDisplayDigits(6);
  EXPECT_EQ(t.ui.EditBoxZeroOffset->text(),
            DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(6, 0.5), digits, QLocale::system()));

  // Autozero cancelled at its first message writes nothing; confirmed but not stored, it is discarded.
  OnSim([] { Tx(1).setAppliedPressureBar(1.0); });
  // Cleared once for both autozero runs: the list checked at the end holds text 150 from the
  // cancelled run, then 150 and 151 from the second.
  mPrompter.mShown.clear();
  mPrompter.mAnswers = {IPrompter::Cancel};
  t.btnAutoZeroClick();
  WaitForJobs();
  // Ok confirms the first message, Cancel declines to store.
  mPrompter.mAnswers = {IPrompter::Ok, IPrompter::Cancel};
  t.btnAutoZeroClick();
  WaitForJobs();
  EXPECT_NEAR(OnSim([] { return Tx(1).inputOffset(); }), 0.5, 1e-5);
  EXPECT_EQ(w.ui.MainStatusBar->currentMessage(),
            ResourceHandler.getResourceString(2707).arg(ResourceHandler.getResourceString(2705)))
      << "the user learns the autozero was dropped";
  EXPECT_EQ(mPrompter.texts(),
            (QStringList{ResourceHandler.getResourceString(150), ResourceHandler.getResourceString(150),
                         ResourceHandler.getResourceString(151)}));

  // A disconnect empties the offset field.
  w.btnNodeDisconnectClick();
  EXPECT_TRUE(t.ui.EditBoxZeroOffset->text().isEmpty());
}

TEST_F(CalibrationTabTest, FailedReadShowsDashesAndTheMessage) {
  auto& w = Connected(2);
  // Set only after connecting, so that the abort meets the offset read and not the connection.
  OnSim([] { Tx(2).applyCommonOption(QStringLiteral("abort"), QStringLiteral("0x06020000")); });
  w.tabCalibration->btnReadZeroOffsetClick();
  WaitForJobs();
  EXPECT_EQ(w.tabCalibration->ui.EditBoxZeroOffset->text(), QStringLiteral("- - - -"));
  EXPECT_EQ(mPrompter.texts().last(), ResourceHandler.getResourceString(145));
}

TEST_F(CalibrationTabTest, FailedDateReadShowsNoDate) {
  auto& w = Connected(3);  // M-7*: both dates kept
  auto& t = *w.tabCalibration;
  t.btnReadCalibrationDateClick();
  WaitForJobs();
  // A real date must be on display before the failure; otherwise the dashes expected later would
  // not show that an old date is removed.
  ASSERT_NE(t.ui.dtpLastCalibrationDateDMU->text(), QStringLiteral("- - - -"));
  OnSim([] { Tx(3).applyCommonOption(QStringLiteral("abort"), QStringLiteral("0x06020000")); });
  mPrompter.mShown.clear();
  t.btnReadCalibrationDateClick();
  WaitForJobs();
  for (QDateEdit* picker : {t.ui.dtpLastCalibrationDateDMU, t.ui.dtpNextCalibrationDateDMU}) {
    EXPECT_EQ(picker->text(), QStringLiteral("- - - -"));  // no date of its own, the earlier one neither
    EXPECT_FALSE(picker->toolTip().isEmpty());             // why
  }
  // Both pickers fail, yet the user gets a single message.
  ASSERT_EQ(mPrompter.texts().size(), 1);
  // Only the first line is compared; what follows the line break is left open.
  EXPECT_TRUE(
      mPrompter.texts().first().startsWith(CalText::Text(CalText::ReadDateFailed) + QLatin1Char('\n')));
}

// Runs show, write and read-back for four nodes. The table gives the display format, whether a
// next date is offered, and the last date expected before anything is written.
TEST_F(CalibrationTabTest, DateGroupPerType) {
  const struct {
    int node;
    const char* format;
    bool next;
    QDate last;
  } cases[] = {{1, "dd.MM.yyyy", false, {2024, 3, 15}},
               {2, "MM.yyyy", true, {2024, 3, 1}},
               {3, "dd.MM.yyyy", true, {2024, 3, 15}},
               {4, "MM.yyyy", true, {2024, 3, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    auto& w = Connected(c.node);
    auto& t = *w.tabCalibration;
    // Drops messages left from connecting or from the previous node, since showing the tab must
    // not raise one.
    mPrompter.mShown.clear();
    t.tabCalibrationShow();
    WaitForJobs();
    EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
    EXPECT_EQ(t.ui.dtpLastCalibrationDateDMU->displayFormat(), QLatin1String(c.format));
    EXPECT_EQ(t.ui.dtpNextCalDate->isHidden(), !c.next);
    EXPECT_EQ(t.ui.dtpLastCalibrationDateDMU->date(), c.last);
    // Written and read back: the device-side pickers show what the device keeps.
    t.ui.dtpLastCalDate->setDate(QDate::currentDate());
    t.ui.dtpNextCalDate->setDate(QDate::currentDate().addYears(2));
    t.btnWriteCalibrationDateClick();
    WaitForJobs();
    EXPECT_EQ(mPrompter.texts().last(), CalText::Text(CalText::DateWritten));
    const QDate today = QDate::currentDate();
    // A month-only type keeps no day, so its date comes back as the first: the 17th of June reads
    // as 1 June on nodes 2 and 4, but stays the 17th on nodes 1 and 3.
    EXPECT_EQ(t.ui.dtpLastCalibrationDateDMU->date(), QLatin1String(c.format) == QLatin1String("MM.yyyy")
                                                          ? QDate(today.year(), today.month(), 1)
                                                          : today);
    // Checked after the date write has succeeded, so the disabled buttons do not stem from a lost
    // connection.
    if (c.node == 4) {
      // TX-A V1: no adjustment, but its dates.
      for (QPushButton* b :
           {t.ui.btnReadZeroOffset, t.ui.btnWriteZeroOffset, t.ui.btnAutoZero, t.ui.btnStartCalibration})
        EXPECT_FALSE(b->isEnabled());
    }
  }
}

}  // namespace
