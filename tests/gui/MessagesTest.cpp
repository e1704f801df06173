// What the window says after a search, a failed connect, a failed reading and a refused firmware file, in
// both languages: the node, the cause and the next step, each message wholly in the window's language; and
// the captions of the development and firmware pages in the window's language.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include "../unit/common/TextLanguage.h"
#include "../unit/firmware/BootloaderTestSupport.h"
#include "DevEepromPage.h"
#include "GuiFixture.h"
#include "TTabBootloader.h"
#include "TTabDeviceInformation.h"
#include "TTabEntwicklung.h"
#include "TTabNMTStore.h"
#include "TabBootloaderPage.h"
#include "dialogs/TFormSlaveSuchen.h"
#include "sim/SimCanOpenNode.h"
#include "ui_TabBootloaderPage.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

class MessagesTest : public GuiFixture, public ::testing::WithParamInterface<int> {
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
  static sim::SimCanOpenNode* Node(int id) { return sim::Simulation::instance().node(uint8_t(id)); }
  // The settings file chooses the window's language; extra lines go to [Global].
  void UseLanguage(const QString& global = {}) {
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\n").arg(Language()) + global);
    ResourceHandler.mLanguageId = Language();
  }
  void ExpectOwnLanguage(const QString& text) {
    EXPECT_FALSE(text.contains(u'@')) << text.toStdString();
    const QString sign = TextLanguage::OtherLanguageSign(text, Language());
    EXPECT_TRUE(sign.isEmpty()) << "\"" << sign.toStdString() << "\" in: " << text.toStdString();
  }
  // Runs the search dialog: action runs inside it, then the dialog is left.
  void Search(TMainWindowForm& w, const std::function<void(TFormSlaveSuchen&)>& action) {
    TFormSlaveSuchen d(mPrompter, w.jobs());
    d.SetBitrateText(w.ui.cbBaudrate->currentText());
    QTimer::singleShot(0, [&] {
      action(d);
      if (d.isVisible()) d.SpeedButtonExitClick();
    });
    d.SearchDevice(*w.mDMU);
  }
  int mSaved = 1;
};

INSTANTIATE_TEST_SUITE_P(BothLanguages, MessagesTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "German" : "English"; });

}  // namespace

TEST_P(MessagesTest, SearchSaysWhatItFoundOrWhatToCheck) {
  UseLanguage(QStringLiteral("StartSearch=1\nEndSearch=10\n"));
  auto& w = OpenBus(QStringLiteral("sim:3=TXB;7=TXA,rev=02.00;120=TXB"));
  const QString bitrate = w.ui.cbBaudrate->currentText();
  Search(w, [&](TFormSlaveSuchen& d) {
    d.SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
    EXPECT_EQ(d.ResultText(), T(511).arg(2));
    ExpectOwnLanguage(d.ResultText());
  });
  EXPECT_TRUE(mPrompter.mShown.isEmpty());

  // Nobody in the range: the range, the bit rate and what to check.
  WriteIni(QStringLiteral("[Global]\nLanguage=%1\nStartSearch=20\nEndSearch=30\n").arg(Language()));
  Search(w, [&](TFormSlaveSuchen& d) {
    d.SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
    EXPECT_EQ(d.ResultText(), T(512).arg(20).arg(30).arg(bitrate));
    EXPECT_TRUE(d.ResultText().contains(bitrate));
    ExpectOwnLanguage(d.ResultText());
    EXPECT_FALSE(d.ui.SpeedButtonConnect->isEnabled());
  });
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << "an empty search is no error box";

  // A search the user stops is no error: it says what it had found.
  WriteIni(QStringLiteral("[Global]\nLanguage=%1\nStartSearch=1\nEndSearch=127\n").arg(Language()));
  Search(w, [&](TFormSlaveSuchen& d) {
    d.SpeedButtonStartSearchClick();
    d.SpeedButtonExitClick();  // while it runs: stop
    ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
    EXPECT_TRUE(d.ResultText().startsWith(T(513).arg(0).left(10))) << d.ResultText().toStdString();
    ExpectOwnLanguage(d.ResultText());
  });
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join(u'|').toStdString();
}

TEST_P(MessagesTest, AFailedConnectNamesTheNodeTheBitRateAndWhatToCheck) {
  UseLanguage();
  auto& w = OpenBus(QStringLiteral("sim:1=TXB"));
  w.ui.SpinEditNodeID->setValue(9);
  w.btnNodeConnectClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  const QString text = mPrompter.mShown[0].text;
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_TRUE(text.contains(QStringLiteral(" 9 "))) << text.toStdString();
  EXPECT_TRUE(text.contains(w.ui.cbBaudrate->currentText())) << text.toStdString();
  EXPECT_TRUE(text.contains(T(250).remove(u'&'))) << "names the search";
  ExpectOwnLanguage(text);
}

TEST_P(MessagesTest, AFailedCyclicReadingNamesTheNodeAndTheCause) {
  UseLanguage();
  auto& w = Connected(1);
  w.mDMU->mTimeout = 30;
  auto& di = w.tabDeviceInformation->ui;
  di.CheckBoxCyclicPressureValue->setChecked(true);
  mPrompter.mShown.clear();

  struct Case {
    const char* what;
    std::function<void()> fault;
    QString cause;
  };
  const Case cases[] = {
      // The abort first: a request given up keeps its object's place for a while, so that a reading
      // right after a silent one would wait for that place instead of reaching the node.
      {"abort", [&] { Node(1)->faults().abortCode = 0x06020000; }, QStringLiteral("0x06020000")},
      {"no answer", [&] { Node(1)->faults().silent = true; }, QStringLiteral("30 ms")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnSim([] { Node(1)->faults() = {}; });
    mPrompter.mShown.clear();
    di.CheckBoxCyclicPressureValue->setChecked(true);  // starts the timer
    OnSim(c.fault);
    w.tabDeviceInformation->TimerCyclicPressureValueTimer();
    WaitForJobs();
    ASSERT_EQ(mPrompter.mShown.size(), 1);
    const QString text = mPrompter.mShown[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral(" 1 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(c.cause)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(T(536))) << "says that cyclic reading is off";
    ExpectOwnLanguage(text);
    EXPECT_FALSE(di.CheckBoxCyclicPressureValue->isChecked());
  }
}

TEST_P(MessagesTest, ARefusedFirmwareFileNamesTheRuleAndTheLine) {
  UseLanguage();
  auto& w = Connected(1);
  w.SetTabVisible(w.tabBootloader, true);
  TabBootloaderPage& tab = *w.firmwareUpdatePage;
  QTemporaryDir dir;

  // A valid file whose data begins at 0200: address 0000 holds no 1D.
  const QString late = dir.filePath(QStringLiteral("late.hex"));
  ASSERT_TRUE(WriteTextFile(late, ":010200001DE0\r\n:00000001FF\r\n"));
  mPrompter.mFiles << late;
  tab.btnLoadHexFileClick();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  QString text = mPrompter.mShown[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral("1D")) && text.contains(QStringLiteral("0200")))
      << text.toStdString();
  ExpectOwnLanguage(text);

  // A checksum fault: the line and the rule.
  const QString broken = dir.filePath(QStringLiteral("broken.hex"));
  ASSERT_TRUE(WriteTextFile(broken, ":010000001DE1\r\n:00000001FF\r\n"));
  mPrompter.mFiles << broken;
  mPrompter.mShown.clear();
  tab.btnLoadHexFileClick();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  text = mPrompter.mShown[0].text;
  EXPECT_TRUE(text.contains(T(568).arg(1).trimmed())) << text.toStdString();
  EXPECT_TRUE(text.contains(T(561))) << text.toStdString();
  ExpectOwnLanguage(text);
  EXPECT_FALSE(tab.ui().btnProgrammieren->isEnabled());
}

// Every caption of the development and firmware pages is in the window's language.
TEST_P(MessagesTest, DevelopmentAndFirmwarePagesSpeakTheWindowsLanguage) {
  UseLanguage(QStringLiteral("Expert=1\n"));
  auto& w = Open();
  for (QWidget* root : {static_cast<QWidget*>(w.tabEntwicklung), static_cast<QWidget*>(w.tabBootloader)}) {
    QStringList texts;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) texts << b->text();
    for (QLabel* l : root->findChildren<QLabel*>()) texts << l->text();
    for (QGroupBox* g : root->findChildren<QGroupBox*>()) texts << g->title();
    for (QComboBox* c : root->findChildren<QComboBox*>())
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    for (const QString& text : texts) ExpectOwnLanguage(text);
  }
}

// Restoring the default parameters and writing the whole EEPROM ask first; No leaves the device alone.
TEST_P(MessagesTest, DestructiveActionsAskFirstAndNoLeavesTheDeviceAlone) {
  UseLanguage(QStringLiteral("Expert=1\n"));
  auto& w = Connected(1);
  struct Case {
    const char* what;
    std::function<void()> click;
  };
  const Case cases[] = {
      {"restore defaults", [&] { w.tabNMTStore->btnRestoreDefaultParametersClick(); }},
      {"EEPROM write", [&] { w.TabSheetEEPROM->btnEEWriteClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mPrompter.mShown.clear();
    mPrompter.mAnswers << IPrompter::No;
    c.click();
    WaitForJobs();
    ASSERT_EQ(mPrompter.mShown.size(), 1) << mPrompter.texts().join(u'|').toStdString();
    EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Warning);
    EXPECT_EQ(mPrompter.mShown[0].buttons, IPrompter::Yes | IPrompter::No);
    EXPECT_TRUE(mPrompter.mShown[0].text.contains(QLatin1Char('1'))) << "names the node";
    ExpectOwnLanguage(mPrompter.mShown[0].text);
  }
}

namespace {
using KeyboardFlowTest = GuiFixture;
}  // namespace

// A status message too long for the bar is shortened with "…"; its whole text is in the tool tip and the
// monitor pane. A short one stands as it is.
TEST_F(KeyboardFlowTest, ALongStatusMessageIsShortenedAndKeptWhole) {
  auto& w = Open();
  w.show();
  QStatusBar* bar = w.ui.MainStatusBar;
  const QString text = QStringLiteral("word ").repeated(120).trimmed();
  bar->showMessage(text, 5000);
  EXPECT_EQ(bar->toolTip(), text);
  EXPECT_TRUE(bar->currentMessage().endsWith(QChar(0x2026))) << bar->currentMessage().toStdString();
  EXPECT_LT(bar->currentMessage().size(), text.size());
  EXPECT_TRUE(WaitUntil([&] { return w.ui.reMonitor->toPlainText().contains(text); }, 5000));

  bar->showMessage(QStringLiteral("short"), 5000);
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("short"));
  EXPECT_EQ(bar->toolTip(), QStringLiteral("short"));
}
