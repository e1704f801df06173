// The window lets the user follow and stop a long job, puts the keyboard on the next step, keeps every
// status-bar text readable, and offers the SDO time-out and the channels in its settings dialog.
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "../unit/common/TextLanguage.h"
#include "DevEepromPage.h"
#include "GuiFixture.h"
#include "TJobProgress.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "dialogs/TFormSettings.h"
#include "sim/SimCanOpenNode.h"
#include "sim/SimEndpoint.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// Counts the SDO requests the program sends to node 1 while it is attached.
class RequestCounter : public sim::SimEndpoint {
 public:
  RequestCounter() {
    OnSim([this](sim::Simulation& s) { s.bus().attach(this); });
  }
  ~RequestCounter() override {
    OnSim([this](sim::Simulation& s) { s.bus().detach(this); });
  }
  void receive(const CanMsg& msg) override {
    if (msg.Id == 0x601) ++requests;
  }
  std::atomic<int> requests{0};
};

class JobFlowTest : public GuiFixture, public ::testing::WithParamInterface<int> {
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
  void UseLanguage(const QString& global = {}) {
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\n").arg(Language()) + global);
    ResourceHandler.mLanguageId = Language();
  }
  int mSaved = 1;
};

INSTANTIATE_TEST_SUITE_P(BothLanguages, JobFlowTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "German" : "English"; });

}  // namespace

// A connect to a slow node says what it does and which object it reads; Cancel (or Escape) stops it: no
// request goes out after the click, the window stays ready to connect, and the cancel is no error.
TEST_P(JobFlowTest, ASlowConnectSaysWhatItReadsAndCancelStopsIt) {
  // Each answer takes half the time-out: the whole connect would take many time-outs.
  UseLanguage(QStringLiteral("Timeout=8000\n"));
  auto& w = OpenBus(QStringLiteral("sim:1=TXB,late=4000"));
  w.show();
  for (bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Escape" : "button");
    mPrompter.mShown.clear();
    w.ui.SpinEditNodeID->setValue(1);
    w.btnNodeConnectClick();
    TJobProgress& progress = *w.jobProgress;
    const QString what = T(856).arg(1);
    ASSERT_TRUE(WaitUntil([&] { return progress.Text().contains(QStringLiteral("0x")); }, 20000))
        << progress.Text().toStdString();
    EXPECT_TRUE(progress.Text().startsWith(what + u':')) << progress.Text().toStdString();
    EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), progress.Text());
    EXPECT_TRUE(TextLanguage::OtherLanguageSign(progress.Text(), Language()).isEmpty());
    QPushButton* cancel = progress.CancelButton();
    ASSERT_TRUE(cancel->isVisibleTo(&w));
    if (const QString dir = qEnvironmentVariable("SENDARO_SHOTS"); !dir.isEmpty() && !byEscape)
      w.grab().save(
          QDir(dir).filePath(QStringLiteral("16_connect_progress_%1.png").arg(Language() ? "en" : "de")));
    EXPECT_EQ(cancel->text(), T(855));
    RequestCounter counter;
    if (byEscape) {
      w.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
      QTest::keyClick(&w, Qt::Key_Escape);
    } else {
      cancel->click();
    }
    EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), T(860));
    WaitForJobs();
    EXPECT_EQ(counter.requests.load(), 0) << "a request after the cancel";
    EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join(u'|').toStdString();
    EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), T(861));
    EXPECT_FALSE(cancel->isVisibleTo(&w));
    EXPECT_TRUE(w.ui.btnNodeConnect->isEnabled()) << "ready to connect again";
  }
}

// After CAN Init the keyboard is on Connect, after Connect on the first tab's reading button: Space or
// Enter goes on with the next step.
TEST_P(JobFlowTest, TheKeyboardIsOnTheNextStepAfterCanInitAndConnect) {
  UseLanguage();
  auto& w = Open();
  w.show();
  w.btnCAN_InitClick();
  WaitForJobs();
  EXPECT_EQ(w.focusWidget(), w.ui.btnNodeConnect);
  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  WaitForJobs();
  EXPECT_EQ(w.ui.PageControl->currentWidget(), w.tabDeviceInformation);
  EXPECT_EQ(w.focusWidget(), w.tabDeviceInformation->ui.btnReadPressureValue);
}

// Every text the status bar shows stands whole where it fits and is shortened with its whole text in the
// tool tip where it does not, in the window of 1366×768 with every permanent field shown.
TEST_P(JobFlowTest, EveryStatusTextFitsOrKeepsItsWholeTextInTheToolTip) {
  UseLanguage();
  auto& w = OpenBus();
  w.show();
  QStatusBar* bar = w.ui.MainStatusBar;
  ASSERT_LE(w.width(), 1366);
  w.jobProgress->CancelButton()->setText(T(855));
  w.jobProgress->CancelButton()->show();  // the widest bar: a job runs
  const QString channel = QStringLiteral("socketcan:can0");
  const QString object = QStringLiteral("0x3A6F.0C");
  const QStringList texts = {
      T(652),
      T(2503),
      T(2511).arg(channel),
      T(2512).arg(channel),
      T(2520).arg(channel),
      T(2706).arg(T(2704).arg(QStringLiteral("-12.345 mbar"))),
      T(2707).arg(T(2704).arg(QStringLiteral("-12.345 mbar"))),
      T(2706).arg(T(2705)),
      T(2707).arg(T(2705)),
      T(1202) + QStringLiteral("Start Remote Node"),
      T(857).arg(T(856).arg(127), object),
      T(858).arg(T(859).arg(127), object),
      T(860),
      T(861),
  };
  int room = bar->contentsRect().width() - 12;
  for (const QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisibleTo(bar)) room -= child->width() + 6;
  const QFontMetrics metrics(bar->font());
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(text.contains(u'@'));
    EXPECT_TRUE(TextLanguage::OtherLanguageSign(text, Language()).isEmpty());
    bar->showMessage(text, 5000);
    const QString shown = bar->currentMessage();
    EXPECT_EQ(bar->toolTip(), text);
    if (shown == text)
      EXPECT_LE(metrics.horizontalAdvance(text), room) << "whole, but wider than its room";
    else
      EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && metrics.horizontalAdvance(shown) <= room)
          << shown.toStdString();
  }
}

// The settings dialog offers the SDO time-out and lists the default channel first; a changed time-out is
// stored and used by the window from then on.
TEST_P(JobFlowTest, TheSettingsDialogOffersTheTimeOutAndTheDefaultChannelFirst) {
  UseLanguage(QStringLiteral("Timeout=$12C\n"));
  auto& w = Open();
  EXPECT_EQ(w.mDMU->mTimeout, 300);
  {
    TFormSettings d(mPrompter);
    EXPECT_EQ(d.ui.cbChannel->itemText(0), QStringLiteral("socketcan:can0"));
    EXPECT_EQ(d.ui.cbChannel->findText(QStringLiteral("socketcan:can0")), 0) << "listed once";
    EXPECT_EQ(d.ui.SpinEditTimeout->value(), 300);
    EXPECT_FALSE(d.ui.LabelTimeout->text().isEmpty());
    EXPECT_TRUE(TextLanguage::OtherLanguageSign(d.ui.LabelTimeout->text(), Language()).isEmpty());
    d.btnSettingsOKClick();
    EXPECT_FALSE(d.TimeoutChanged()) << "an unchanged time-out is not written";
  }
  EXPECT_FALSE(ReadIni().contains(QStringLiteral("Timeout=300")));
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TFormSettings*>(QApplication::activeModalWidget());
    if (!d)
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TFormSettings*>(top); s && s->isVisible()) d = s;
    ASSERT_NE(d, nullptr);
    d->ui.SpinEditTimeout->setValue(750);
    d->btnSettingsOKClick();
  });
  w.MainMenuExtrasSettingsClick();
  WaitForJobs();
  EXPECT_TRUE(ReadIni().contains(QStringLiteral("Timeout=750"))) << ReadIni().toStdString();
  EXPECT_EQ(w.mDMU->mTimeout, 750);
}

// After a bit-rate change the question offers CAN Init and Connect; declined, CAN Init has the keyboard.
TEST_P(JobFlowTest, ADeclinedNextStepAfterABitRateChangeLeavesCanInitUnderTheKeys) {
  UseLanguage();
  auto& w = Connected(1);
  w.show();
  auto& tab = *w.tabDeviceSettings;
  tab.ui.cbNewBitrate->setCurrentIndex(4);
  tab.cbNewBitrateChange();
  mPrompter.mAnswers << IPrompter::Ok << IPrompter::Ok << IPrompter::No;
  tab.btnSaveDeviceSettingsClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 3) << mPrompter.texts().join(u'|').toStdString();
  EXPECT_EQ(mPrompter.mShown[2].text, T(864).arg(1).arg(w.ui.cbBaudrate->itemText(4)));
  EXPECT_TRUE(TextLanguage::OtherLanguageSign(mPrompter.mShown[2].text, Language()).isEmpty());
  EXPECT_TRUE(w.ui.btnCAN_Init->isEnabled()) << "the adapter is closed";
  EXPECT_EQ(w.focusWidget(), w.ui.btnCAN_Init);
}

// The note that a stored channel takes effect at the next CAN Init goes with that CAN Init.
TEST_P(JobFlowTest, TheChannelNoteGoesAtTheCanInitItSpeaksOf) {
  UseLanguage(QStringLiteral("[PCAN_Settings]\nChannel=sim\n"));
  auto& w = Open(QString());
  const QString chosen = QStringLiteral("sim:1=TXB");
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TFormSettings*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->ui.cbChannel->setCurrentText(chosen);
    d->btnSettingsOKClick();
  });
  w.MainMenuExtrasSettingsClick();
  EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), T(2512).arg(chosen));
  w.btnCAN_InitClick();
  WaitForJobs();
  ASSERT_TRUE(w.ui.btnCAN_Close->isEnabled()) << mPrompter.texts().join(u'|').toStdString();
  EXPECT_TRUE(w.ui.MainStatusBar->currentMessage().isEmpty())
      << w.ui.MainStatusBar->currentMessage().toStdString();
}

// The EEPROM page's long read is followed in the status bar and stopped by its Cancel like any job.
TEST_P(JobFlowTest, AnEepromReadCanBeFollowedAndCancelled) {
  UseLanguage(QStringLiteral("Expert=1\n"));
  auto& w = Connected(1);
  w.show();
  w.mDMU->mTimeout = 4000;  // each cell answers after a tenth of it: the whole read takes many seconds
  OnSim([] { sim::Simulation::instance().node(1)->faults().lateMs = 400; });
  w.TabSheetEEPROM->btnEEReadClick();
  TJobProgress& progress = *w.jobProgress;
  ASSERT_TRUE(WaitUntil([&] { return progress.Text().contains(QStringLiteral("0x20FF")); }, 20000))
      << progress.Text().toStdString();
  EXPECT_TRUE(progress.Text().startsWith(T(857).arg(T(859).arg(1), QString()).section(u':', 0, 0)));
  RequestCounter counter;
  progress.CancelButton()->click();
  WaitForJobs();
  EXPECT_EQ(counter.requests.load(), 0) << "a request after the cancel";
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join(u'|').toStdString();
  EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), T(861));
}
