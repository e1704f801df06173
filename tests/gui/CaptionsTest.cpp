// The main window's localised captions: every control carries the text of its id in both languages,
// and no design placeholder is left on screen.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "GuiFixture.h"
#include "TTabBootloader.h"
#include "TTabCalibration.h"
#include "TTabDeviceSettings.h"
#include "TTabNMTStore.h"

namespace {

// Checks the main window's texts against the resource table and its size against those texts. A
// test writes the language to the ini, opens the window, and lets Caption find a control by object
// name and return the text it shows. The expected text is the table entry at the id plus 3000
// times the language, so id 12 is entry 12 in language 0 and 3012 in language 1. The ini must be
// written before Open, because the language is taken from it there. The switch test instead
// changes the language of a window that is already open.
struct CaptionCase {
  const char* control;
  int id;
};

// Control (object name) and text id, as InitStrings assigns them.
const CaptionCase kCaptions[] = {
    {"MainMenuFile", 1},
    {"MainMenuFileSearch", 250},
    {"MainMenuFileTerminate", 2},
    {"MainMenuView", 3},
    {"MainMenuViewMonitor", 4},
    {"MainMenuExtras", 5},
    {"MainMenuExtrasSettings", 6},
    {"MainMenuHelp", 7},
    {"MainMenuAbout", 8},
    {"MainMenuHilfeDoku", 46},
    {"MainMenuHilfeDiagnose", 52},
    {"GroupBoxCAN_Initialization", 10},
    {"LabelBitrate", 11},
    {"btnCAN_Init", 12},
    {"btnCAN_Close", 13},
    {"LabelNodeID", 14},
    {"btnNodeConnect", 15},
    {"btnNodeDisconnect", 16},
    {"tabDeviceInformation", 17},
    {"GroupBoxDevice", 21},
    {"GroupBoxPressureValue", 22},
    {"CheckBoxCyclicPressureValue", 23},
    {"btnReadPressureValue", 24},
    {"tabService", 440},
    {"ButtonStartFactoryCalibration", 51},
    {"tabCalibration", 18},
    {"RadioGroupCaliMethod", 25},
    {"RadioGroupCaliMethod_0", 27},
    {"RadioGroupCaliMethod_1", 28},
    {"GroupBoxInputScaling", 26},
    {"btnStartCalibration", 29},
    {"GroupBoxZeroOffset", 30},
    {"btnReadZeroOffset", 31},
    {"btnWriteZeroOffset", 32},
    {"btnAutoZero", 33},
    {"GroupBoxCalibrationDate", 63},
    {"lblLastCalibrationDate", 64},
    {"lblLastCalDateNew", 64},
    {"lblNextCalibrationDate", 65},
    {"lblNextCalDateNew", 65},
    {"btnReadCalibrationDate", 66},
    {"btnWriteCalibrationDate", 67},
    {"GroupBoxNewCalDate", 68},
    {"GroupBoxOldCalDate", 69},
    {"tabDeviceSettings", 19},
    {"btnSaveDeviceSettings", 34},
    {"LabelNewNodeID", 35},
    {"LabelNewBitrate", 36},
    {"GroupBoxFilterTXA", 53},
    {"CheckBoxFilterTXAEin", 54},
    {"LabelGrenzfrequenz", 55},
    {"ButtonSaveFilterTXA", 34},
    {"GroupBoxTransPDO", 57},
    {"RadioButtonTransSync", 58},
    {"RadioButtonTransCycl", 59},
    {"RadioButtonTransRemote", 60},
    {"CheckBoxAutoOp", 61},
    {"ButtonSaveTransPDO", 34},
    {"tabNMTStore", 20},
    {"GroupBoxNMT", 37},
    {"btnResetNode", 39},
    {"btnEnterOpMode", 40},
    {"btnEnterPreOpMode", 41},
    {"btnEnterStoppedMode", 42},
    {"btnResetCommunication", 43},
    {"GroupBoxStoreRestore", 38},
    {"btnRestoreDefaultParameters", 44},
    {"btnStoreParameters", 45},
    {"tabEntwicklung", 50},
};

// The caption the user sees on the object of that name: a page's tab text, a menu's title, ...
QString Caption(TMainWindowForm& w, const QString& name) {
  // The search is recursive, so controls inside the tab pages are found from the main window. A
  // missing control yields a marked text instead of a crash, and the comparison then fails with
  // its name.
  QObject* o = w.findChild<QObject*>(name);
  if (!o) return QStringLiteral("<no control %1>").arg(name);
  QTabWidget* pc = w.ui.PageControl;
  // Pages come first because their caption belongs to the tab widget, not to the page. indexOf
  // gives -1 for a widget that is no page, which then falls through to the casts below.
  if (auto* page = qobject_cast<QWidget*>(o); page && pc->indexOf(page) >= 0)
    return pc->tabText(pc->indexOf(page));
  if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
  // Push buttons, check boxes and radio buttons share this base class, so one cast serves them.
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  return QStringLiteral("<no caption on %1>").arg(name);
}

}  // namespace

// GuiFixture is already a test fixture, so the parameter is mixed in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CaptionsTest : public GuiFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CaptionsTest, EveryControlShowsTheTextOfItsId) {
  const int lang = GetParam();
  WriteIni(QStringLiteral("[Global]\nLanguage=%1\n").arg(lang));
  auto& w = Open();
  // Stops here when the setting was not taken over, as otherwise the whole table would fail for
  // one cause.
  ASSERT_EQ(ResourceHandler.mLanguageId, lang);
  EXPECT_EQ(w.windowTitle(), TResourceHandler::tableText(0 + 3000 * lang));
  for (const CaptionCase& c : kCaptions) {
    SCOPED_TRACE(c.control);
    const QString expected = TResourceHandler::tableText(c.id + 3000 * lang);
    // An id without text would equal a control without caption, so emptiness is checked on its
    // own.
    EXPECT_FALSE(expected.isEmpty()) << "id " << c.id;
    EXPECT_EQ(Caption(w, QLatin1String(c.control)), expected);
  }
  // The firmware update tab is named for what it does, not like the development page "Bootloader".
  QTabWidget* pc = w.ui.PageControl;
  EXPECT_EQ(pc->tabText(pc->indexOf(w.tabBootloader)), TResourceHandler::tableText(1028 + 3000 * lang));
}

TEST_P(CaptionsTest, NoDesignPlaceholderIsLeftAfterLocalisation) {
  WriteIni(QStringLiteral("[Global]\nLanguage=%1\nExpert=1\n").arg(GetParam()));
  auto& w = Open();
  // Matches optional digits followed by @ at the start of the text: "12@x" and "@x" count as
  // placeholders, "a@b" does not.
  const QRegularExpression placeholder(QStringLiteral("^\\d*@"));
  for (QObject* o : w.findChildren<QObject*>()) {
    // Caption looks objects up by name, so unnamed ones cannot be asked for.
    if (o->objectName().isEmpty()) continue;
    const QString text = Caption(w, o->objectName());
    if (text.startsWith(QLatin1Char('<'))) continue;  // not a captioned control
    EXPECT_FALSE(placeholder.match(text).hasMatch())
        << o->objectName().toStdString() << ": " << text.toStdString();
  }
  // Asks the tab widget by index as well, which covers pages regardless of their object names.
  QTabWidget* pc = w.ui.PageControl;
  for (int i = 0; i < pc->count(); ++i) EXPECT_FALSE(placeholder.match(pc->tabText(i)).hasMatch()) << i;
}

// The window opens at the size its captions need once a node is connected: it does not grow by itself on
// connect, every button keeps its padding, and the calibration groups stay in place when the method
// changes.
TEST_P(CaptionsTest, TheOpeningSizeFitsTheConnectedWindow) {
  WriteIni(QStringLiteral("[Global]\nLanguage=%1\n").arg(GetParam()));
  auto& w = Open(QStringLiteral("sim"));
  w.show();
  // The layout must have run before the size is taken as the reference for the later comparisons.
  QCoreApplication::processEvents();
  const QSize opening = w.size();
  w.btnCAN_InitClick();
  WaitForJobs();
  w.ui.SpinEditNodeID->setValue(1);  // a TX-B: its settings page has the PDO group
  w.btnNodeConnectClick();
  WaitForJobs();
  for (QWidget* page : {static_cast<QWidget*>(w.tabDeviceSettings), static_cast<QWidget*>(w.tabNMTStore),
                        static_cast<QWidget*>(w.tabCalibration)}) {
    // Making the page current is what lets its buttons pass the isVisible check below; buttons on
    // the other pages are left out for that round.
    w.ui.PageControl->setCurrentWidget(page);
    WaitForJobs();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), opening) << page->objectName().toStdString();
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
      if (b->isVisible()) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
      }
    }
  }
  // The calibration page was the last in the loop and is still current, so its positions are those
  // of a laid-out page.
  auto& cal = w.tabCalibration->ui;
  const int dateX = cal.GroupBoxCalibrationDate->x();
  cal.RadioGroupCaliMethod_0->setChecked(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(cal.GroupBoxCalibrationDate->x(), dateX);
  EXPECT_LE(cal.btnWriteZeroOffset->width(), 2 * cal.btnWriteZeroOffset->sizeHint().width())
      << "buttons keep about their natural width";
  w.hide();
}

using CaptionsSwitchTest = GuiFixture;

// Starts in language 1 so that the captions really have to change. InitStrings runs a second time
// on the same window and must leave the chosen calibration method alone. The expected ids need no
// offset, since language 0 adds nothing.
TEST_F(CaptionsSwitchTest, ALanguageChangeRecaptionsEveryControl) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\n"));
  auto& w = Open();
  w.tabCalibration->ui.RadioGroupCaliMethod_1->setChecked(true);
  // Must be set before InitStrings, which assigns the texts of the language current at that
  // moment.
  ResourceHandler.mLanguageId = 0;
  w.InitStrings();
  for (const CaptionCase& c : kCaptions) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(Caption(w, QLatin1String(c.control)), TResourceHandler::tableText(c.id));
  }
  EXPECT_TRUE(w.tabCalibration->ui.RadioGroupCaliMethod_1->isChecked()) << "the selection stays";
}

// The values arrive as GetParam and are the language ids, so the three parameterised tests give
// six runs.
INSTANTIATE_TEST_SUITE_P(BothLanguages, CaptionsTest, ::testing::Values(0, 1));
