// Start-up: the settings block of the main window with and without a settings file.
#include <QLocale>

#include "GuiFixture.h"
#include "TTabBootloader.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "TTabEntwicklung.h"
#include "TTabNMTStore.h"
#include "TTabService.h"

namespace {

// Opens the main window on different settings files and checks what start-up made of them: control
// values, time-out, language, visible tabs and window border. A test writes its file before
// calling Open, because the window takes its settings while it opens. Tabs then captures the
// visibility of the pages in a Visible, and the prompter's record shows whether a value was
// refused.
struct Visible {
  bool info, service, calibration, settings, nmt, entwicklung, bootloader;
};

// The braces fill Visible by position, so the calls must keep the order of its fields; as all of
// them are bool, a swapped pair would still compile.
Visible Tabs(TMainWindowForm& w) {
  return {w.TabVisible((w.tabDeviceInformation)), w.TabVisible((w.tabService)),
          w.TabVisible((w.tabCalibration)),       w.TabVisible((w.tabDeviceSettings)),
          w.TabVisible((w.tabNMTStore)),          w.TabVisible((w.tabEntwicklung)),
          w.TabVisible((w.tabBootloader))};
}

}  // namespace

using StartupTest = GuiFixture;

// A missing file is no error: no message appears and the time-out is 500, unlike the 100 used
// after a refused value.
TEST_F(StartupTest, WithoutSettingsFileEveryKeyTakesItsDefault) {
  auto& w = Open();
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  EXPECT_EQ(w.ui.cbBaudrate->currentIndex(), 3);
  EXPECT_EQ(w.ui.SpinEditNodeID->value(), 1);
  EXPECT_EQ(w.mDMU->mTimeout, 500);
  const Visible v = Tabs(w);
  EXPECT_TRUE(v.info && v.calibration && v.settings && v.nmt);
  EXPECT_FALSE(v.service || v.entwicklung || v.bootloader);
  // QWIDGETSIZE_MAX is Qt's value for a widget without a maximum size.
  EXPECT_EQ(w.maximumWidth(), QWIDGETSIZE_MAX) << "sizeable border";
  EXPECT_FALSE(w.StartMaximized());
  EXPECT_TRUE(w.ui.pnBottom->isHidden()) << "the monitor starts hidden";
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Sendaro CANopen"));
  EXPECT_FALSE(QFile::exists(Ini())) << "no step writes the file at start-up";
}

TEST_F(StartupTest, StoredValuesAndExpertModeAreApplied) {
  WriteIni(
      QStringLiteral("[Device_Settings]\nLast_Bitrate=5\nLast_NodeID=12\n"
                     "[Global]\nTimeout=$12C\nLanguage=0\nExpert=1\n"));
  auto& w = Open();
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  EXPECT_EQ(w.ui.cbBaudrate->currentIndex(), 5);
  EXPECT_EQ(w.ui.SpinEditNodeID->value(), 12);
  // The dollar sign marks a hexadecimal number: $12C is 256 + 32 + 12 = 300.
  EXPECT_EQ(w.mDMU->mTimeout, 300);
  EXPECT_EQ(ResourceHandler.mLanguageId, 0);
  EXPECT_EQ(w.ui.PageControl->tabText(0), QStringLiteral("Geräte-Informationen"));
  const Visible v = Tabs(w);
  EXPECT_TRUE(v.service && v.entwicklung && v.bootloader && v.calibration);
  EXPECT_EQ(w.ui.PageControl->currentIndex(), 5);
  EXPECT_TRUE(w.StartMaximized());
  EXPECT_TRUE(w.ui.sbtnMonitor->isVisible());
  EXPECT_FALSE(w.tabNMTStore->ui.btnEnterOpMode->isHidden());
}

// Expert mode alone leaves the calibration page visible, as the test before shows; adding
// DKDLabor=1 hides it together with the device settings.
TEST_F(StartupTest, LaboratoryWithExpertShowsTheServicePages) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nDKDLabor=1\nExpert=1\n"));
  auto& w = Open();
  const Visible v = Tabs(w);
  EXPECT_TRUE(v.service && v.entwicklung && v.bootloader && v.info && v.nmt);
  EXPECT_FALSE(v.calibration || v.settings);
}

// One refused value discards the whole file for this run: the valid node 5, Language=0 and
// Expert=1 are ignored as well, giving node 1, English and no expert pages.
TEST_F(StartupTest, ABadValueGivesMessage128WithItsKeyAndTheDefaultsForThisRunOnly) {
  struct Case {
    const char* ini;
    const char* bad;
  };
  // 70000 is above 65535, the largest 16-bit value. The first text has a comment and CRLF line
  // ends, the second plain LF, so both forms must survive unchanged.
  const Case cases[] = {
      {"; kept as written\r\n[Device_Settings]\r\nLast_Bitrate=2\r\nLast_NodeID=5\r\n[Global]\r\n"
       "Timeout=70000\r\nLanguage=0\r\nExpert=1\r\n",
       "[Global] Timeout=70000"},
      {"[Device_Settings]\nLast_Bitrate=12\nLast_NodeID=5\n[Global]\nLanguage=0\nExpert=1\n",
       "[Device_Settings] Last_Bitrate=12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(QString::fromLatin1(c.ini));
    // The prompter is shared by both passes; without clearing it, the second would count two
    // messages.
    mPrompter.mShown.clear();
    auto& w = Open();
    ASSERT_EQ(mPrompter.mShown.size(), 1);
    EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
    // Looked up after Open, when the language has already fallen back to 1, so the message must
    // have been shown in English too.
    EXPECT_EQ(mPrompter.mShown[0].text,
              ResourceHandler.getResourceString(128) + QLatin1Char('\n') + QLatin1String(c.bad));
    EXPECT_EQ(w.ui.cbBaudrate->currentIndex(), 3);
    EXPECT_EQ(w.ui.SpinEditNodeID->value(), 1);
    EXPECT_EQ(w.mDMU->mTimeout, 100);
    EXPECT_EQ(ResourceHandler.mLanguageId, 1);
    EXPECT_EQ(w.ui.PageControl->tabText(0), QStringLiteral("Instrument Information"));
    EXPECT_FALSE(Tabs(w).entwicklung);
    EXPECT_EQ(w.maximumSize(), w.minimumSize()) << "the fixed border stays";
    EXPECT_EQ(ReadIni(), QString::fromLatin1(c.ini)) << "the fallback values are not written";

    // The user's own change is written, and only that line changes.
    w.ui.SpinEditNodeID->setValue(7);
    // Built from the original text, so even the refused value must still be in the file after the
    // user's change is saved.
    QString expected = QString::fromLatin1(c.ini);
    expected.replace(QStringLiteral("Last_NodeID=5"), QStringLiteral("Last_NodeID=7"));
    EXPECT_EQ(ReadIni(), expected);
  }
}

// Neither the line without an equals sign nor the header without its closing bracket raises a
// message, and the keys before and after them still count.
TEST_F(StartupTest, LinesItCannotReadAreSkippedAndTrueCountsAsABoolean) {
  WriteIni(
      QStringLiteral("[Device_Settings]\nLast_NodeID=5\nsomething odd\n[Global\nLanguage=1\n"
                     "[Global]\nLanguage=1\nExpert=true\n"));
  auto& w = Open();
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  EXPECT_EQ(w.ui.SpinEditNodeID->value(), 5);
  EXPECT_TRUE(Tabs(w).entwicklung) << "Expert=true is expert mode";
  EXPECT_TRUE(w.StartMaximized());
}

// Semicolons separate the nodes of a simulated channel. A reader that took them for the start of a
// comment would cut the value to "sim:1=TXB".
TEST_F(StartupTest, TheChannelKeepsItsSemicolons) {
  WriteIni(QStringLiteral("[PCAN_Settings]\nChannel=sim:1=TXB;7=FOREIGN\n"));
  auto& w = Open(QString());
  EXPECT_EQ(w.CurrentChannel(), QStringLiteral("sim:1=TXB;7=FOREIGN"));
}

TEST_F(StartupTest, LanguageOutsideTheTableFollowsTheSystem) {
  WriteIni(QStringLiteral("[Global]\nLanguage=7\n"));
  auto& w = Open();
  // Worked out from the system locale, so the test holds on any machine: 0 for German, otherwise
  // 1.
  const int expected = QLocale::system().language() == QLocale::German ? 0 : 1;
  EXPECT_EQ(ResourceHandler.mLanguageId, expected);
  // A caption is present, so the 7 was not used to look up texts.
  EXPECT_FALSE(w.ui.btnCAN_Init->text().isEmpty());
}
