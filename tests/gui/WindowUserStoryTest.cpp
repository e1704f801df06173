// The main window as a new user meets it: tabs all reachable, menus where they belong, a node panel
// that stays put, Qt's own texts in the program's language, the simulation window, and a firmware
// update that says how it ended and what comes next.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../unit/firmware/BootloaderTestSupport.h"
#include "FileDialog.h"
#include "GuiFixture.h"
#include "TQtTranslation.h"
#include "TTabBootloader.h"
#include "TabBootloaderPage.h"
#include "common/tInstallLayout.h"
#include "dialogs/TFormSimulation.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_TabBootloaderPage.h"

namespace {

// Whether every visible tab lies inside the tab bar as shown (no tab behind scroll arrows).
bool AllTabsReachable(QTabWidget* pc, QString& why) {
  // The tab rectangles are in the bar's own coordinates, so 0 and the bar's width are the limits
  // for them.
  QTabBar* bar = pc->tabBar();
  for (int i = 0; i < pc->count(); ++i) {
    if (!pc->isTabVisible(i)) continue;
    const QRect r = bar->tabRect(i);
    // QRect::right() is the last pixel inside, left + width - 1. In a bar 600 wide, a tab at 520
    // with width 80 ends at 599 and fits; one pixel more gives 600 and fails. A negative left
    // means the bar has scrolled; the last test catches a bar that is wider than the tab widget
    // around it.
    if (r.left() < 0 || r.right() > bar->width() - 1 || r.right() > pc->width() - 1) {
      why = QStringLiteral("tab %1 \"%2\" at %3..%4, bar %5 wide, pages %6 wide")
                .arg(i)
                .arg(pc->tabText(i))
                .arg(r.left())
                .arg(r.right())
                .arg(bar->width())
                .arg(pc->width());
      return false;
    }
  }
  return true;
}

}  // namespace

using WindowUserStoryTest = GuiFixture;

TEST_F(WindowUserStoryTest, EveryTabIsReachableAtTheOpeningSizeInBothLanguages) {
  for (int lang : {0, 1}) {
    SCOPED_TRACE(lang);
    // Bootloader=1 brings in the firmware tab as well, so the row of tabs is tested with it; the
    // check further down makes sure that it was really there.
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nBootloader=1\n").arg(lang));
    TMainWindowForm& w = Connected(1);
    w.ShowStartWindow();
    // Lets the pending show and layout events run; before that the sizes and tab rectangles are
    // not final.
    QApplication::processEvents();
    const QSize opening = w.size();
    QString why;
    EXPECT_TRUE(AllTabsReachable(w.ui.PageControl, why)) << why.toStdString();
    EXPECT_TRUE(w.TabVisible(w.tabBootloader));
    EXPECT_EQ(w.size(), opening);
    w.hide();
    // The window goes before the next round writes its settings, so each language is tested on a
    // window built from scratch.
    mWindow.reset();
  }
}

TEST_F(WindowUserStoryTest, TheNodePanelStaysAtTheTopBeforeAndAfterAConnect) {
  TMainWindowForm& w = OpenBus();
  w.ShowStartWindow();
  QApplication::processEvents();
  // Measured against the window and not the parent widget: a panel that moves as a whole would
  // leave the button's own position unchanged.
  const int before = w.ui.btnNodeConnect->mapTo(&w, QPoint(0, 0)).y();
  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  WaitForJobs();
  QApplication::processEvents();
  // Without the pages on the screen an unchanged position would prove nothing, since they are what
  // could push the panel away.
  ASSERT_TRUE(w.ui.PageControl->isVisible());
  EXPECT_EQ(w.ui.btnNodeConnect->mapTo(&w, QPoint(0, 0)).y(), before);
  w.hide();
}

TEST_F(WindowUserStoryTest, TheViewMenuNeedsExpertModeAndTheSimulationWindowASimulatedChannel) {
  TMainWindowForm& plain = Open();
  // The entry in the menu bar is the menu's action; the QMenu itself is visible only while it is
  // popped up.
  EXPECT_FALSE(plain.ui.MainMenuView->menuAction()->isVisible()) << "no View menu without expert mode";
  EXPECT_TRUE(plain.MainMenuExtrasSimulation->isVisible());
  EXPECT_TRUE(plain.ui.MainMenuExtras->actions().contains(plain.MainMenuExtrasSimulation));
  EXPECT_EQ(plain.MainMenuExtrasSimulation->text(), ResourceHandler.getResourceString(1023));

  TMainWindowForm& hardware = Open(QStringLiteral("socketcan:can0"));
  EXPECT_FALSE(hardware.MainMenuExtrasSimulation->isVisible()) << "only on a simulated channel";

  WriteIni(QStringLiteral("[Global]\nExpert=1\n"));
  TMainWindowForm& expert = Open();
  EXPECT_TRUE(expert.ui.MainMenuView->menuAction()->isVisible());
  // Expert mode must not move the simulation entry into the View menu.
  EXPECT_FALSE(expert.ui.MainMenuView->actions().contains(expert.MainMenuExtrasSimulation));
}

TEST_F(WindowUserStoryTest, QtsOwnButtonsFollowTheProgramsLanguage) {
  WriteIni(QStringLiteral("[Global]\nLanguage=0\n"));
  Open();
  // QPlatformTheme is the context in which Qt looks up the texts of its standard buttons, so this
  // asks for what a message box would show.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
  mWindow.reset();
  WriteIni(QStringLiteral("[Global]\nLanguage=1\n"));
  Open();
  // translate() gives back the source text when no translator knows it: getting "&Yes" shows that
  // the German translator of the first window has been taken out again.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

TEST(QtTranslationTest, TheCopyThatComesWithTheProgramIsTakenBeforeQtsOwn) {
  const QString qtOwn = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
  if (!QFile::exists(qtOwn)) GTEST_SKIP() << "Qt's German translation is not installed";
  QTemporaryDir program;
  ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("translations")));
  // A copy under another path with the same content: only the path of the loaded file can tell
  // which of the two was taken.
  const QString copy = program.filePath(QStringLiteral("translations/qtbase_de.qm"));
  ASSERT_TRUE(QFile::copy(qtOwn, copy));
  tInstallLayout::OverrideProgramFolder(program.path());
  // English needs no file, so this drops whatever an earlier test loaded and the next Apply(0)
  // starts from nothing.
  TQtTranslation::Apply(1);
  EXPECT_TRUE(TQtTranslation::LoadedFile().isEmpty());
  EXPECT_TRUE(TQtTranslation::Apply(0));
  // Canonical paths, because the temporary folder may be reached through a symbolic link.
  EXPECT_EQ(QFileInfo(TQtTranslation::LoadedFile()).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
  // Undone before the temporary folder is deleted at the end of the test; the override would
  // otherwise outlast it and point later tests to a folder that is gone.
  tInstallLayout::OverrideProgramFolder({});
  TQtTranslation::Apply(1);
  EXPECT_TRUE(TQtTranslation::Apply(0)) << "Qt's own folder when the program brings none";
  EXPECT_NE(QFileInfo(TQtTranslation::LoadedFile()).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
}

TEST_F(WindowUserStoryTest, TheSimulationWindowIsCaptionedAndOffersPowerCycleAndFaults) {
  for (int lang : {0, 1}) {
    ResourceHandler.mLanguageId = lang;
    // Built anew for each language, after the language is set, so its captions are checked as a
    // fresh window shows them.
    TFormSimulation d;
    EXPECT_EQ(d.windowTitle(), ResourceHandler.getResourceString(1010));
    EXPECT_EQ(d.ui.btnSimClose->text(), ResourceHandler.getResourceString(1019));
    EXPECT_EQ(d.ui.GridSimulation->horizontalHeaderItem(TFormSimulation::colFault)->text(),
              ResourceHandler.getResourceString(1016));
    EXPECT_FALSE(d.ui.LabelSimulation->text().startsWith(QLatin1Char('@')));
  }
  // The language is global to the program, so it is set explicitly for the rest of the test.
  ResourceHandler.mLanguageId = 1;

  TMainWindowForm& w = OpenBus();
  TFormSimulation d;
  auto* node = sim::Simulation::instance().node(1);
  ASSERT_NE(node, nullptr);
  // The controls of a row carry the node number at the end of their object names; this is how the
  // test finds those of node 1.
  ASSERT_NE(d.findChild<QPushButton*>(QStringLiteral("btnPowerCycle1")), nullptr);
  ASSERT_NE(d.findChild<QComboBox*>(QStringLiteral("cbFault1")), nullptr);

  // A fault of the list: the node falls silent; "no fault" brings it back.
  EXPECT_TRUE(d.ApplyFault(1, QStringLiteral("silent")));
  w.ui.SpinEditNodeID->setValue(1);
  uint32_t data = 0, err = 0;
  // The device object is used by the jobs, so its node number is set in a job too, like the reads
  // that follow.
  InJob([&] { w.mDMU->mNodeID = 1; });
  EXPECT_EQ(InJob([&] { return w.mDMU->R_Object(0x1018, 1, data, err); }), SDO_TIMEOUT);
  EXPECT_TRUE(d.ApplyFault(1, QString()));
  // Another object: the request given up keeps its own object's place for a while.
  EXPECT_EQ(InJob([&] { return w.mDMU->R_Object(0x1018, 2, data, err); }), SDO_OK);
  // An unknown fault and a known one with an unreadable value are both refused, and the status
  // line quotes the text that was typed.
  EXPECT_FALSE(d.ApplyFault(1, QStringLiteral("nonsense")));
  EXPECT_FALSE(d.ApplyFault(1, QStringLiteral("late=abc")));
  EXPECT_TRUE(d.ui.LabelSimStatus->text().contains(QStringLiteral("late=abc")));

  // A device stuck in its bootloader with the flag cleared starts its application after a power cycle.
  OnSim([&] {
    node->bootloader().enter();
    node->bootloader().setFlag(0x00);
  });
  // The node was changed behind the window's back, so the table has to be read again. After the
  // click below no Refresh() is needed: the power cycle brings the row up to date itself.
  d.Refresh();
  EXPECT_EQ(d.ui.GridSimulation->item(0, TFormSimulation::colState)->text(),
            ResourceHandler.getResourceString(1021));
  d.findChild<QPushButton*>(QStringLiteral("btnPowerCycle1"))->click();
  EXPECT_FALSE(OnSim([&] { return node->bootloader().running(); }));
  EXPECT_EQ(d.ui.GridSimulation->item(0, TFormSimulation::colState)->text(),
            ResourceHandler.getResourceString(1020));
  // The proof from the bus side: the application answers requests again, not just the table says
  // so.
  EXPECT_EQ(InJob([&] { return w.mDMU->R_Object(0x1018, 1, data, err); }), SDO_OK);

  // The types carry the names of the search list; Enter applies the focused field and keeps the window.
  EXPECT_EQ(d.ui.GridSimulation->item(0, TFormSimulation::colType)->text(), QStringLiteral("TX-B"));
  // Shown only now, because the keyboard focus and the isVisible() checks need a window on the
  // screen.
  d.show();
  auto* spin = d.findChild<QDoubleSpinBox*>(QStringLiteral("SpinAppliedPressure1"));
  ASSERT_NE(spin, nullptr);
  spin->setFocus();
  spin->setValue(2.5);
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible()) << "Enter does not close the window";
  // The value appears with four decimals in the locale's notation, 2.5000 or 2,5000, so the
  // expected text is built with the same locale.
  EXPECT_EQ(d.ui.LabelSimStatus->text(), ResourceHandler.getResourceString(2703).arg(
                                             QStringLiteral("1"), QLocale().toString(2.5, 'f', 4)));
  auto* fault = d.findChild<QComboBox*>(QStringLiteral("cbFault1"));
  fault->setFocus();
  fault->setEditText(QStringLiteral("late=200"));
  // The key goes to the line edit inside the combo box, which is where typed text and Enter
  // arrive.
  QTest::keyClick(fault->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(d.ui.LabelSimStatus->text().contains(QStringLiteral("late=200")));
  // The simulated node is shared by the whole process; a fault left on it would delay the answers
  // in later tests.
  d.ApplyFault(1, QString());
  d.ui.btnSimClose->setFocus();
  QTest::keyClick(d.ui.btnSimClose, Qt::Key_Return);
  EXPECT_FALSE(d.isVisible()) << "a focused button takes Enter as its click";
}

TEST_F(WindowUserStoryTest, AFirmwareUpdateSaysItSucceededAndWhatComesNext) {
  TMainWindowForm& w = Connected(1);
  w.SetTabVisible(w.tabBootloader, true);
  TabBootloaderPage& tab = *w.firmwareUpdatePage;
  QTemporaryDir dir;
  const auto image = TestFirmware();
  const QString path = dir.filePath(QStringLiteral("fw.hex"));
  ASSERT_TRUE(WriteTextFile(path, HexTextOf(image.data(), 0x1000)));

  // A cancelled file dialog is no error.
  tab.btnLoadHexFileClick();
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  EXPECT_FALSE(tab.ui().btnProgrammieren->isEnabled());

  // A broken file tells why it failed.
  QByteArray broken = HexTextOf(image.data(), 64);
  broken[2 * 45 + 3] = broken[2 * 45 + 3] == '0' ? '1' : '0';  // a digit in line 3
  const QString brokenPath = dir.filePath(QStringLiteral("broken.hex"));
  ASSERT_TRUE(WriteTextFile(brokenPath, broken));
  mPrompter.mFiles << brokenPath;
  tab.btnLoadHexFileClick();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(ResourceHandler.getResourceString(1004)));
  // The message has to name the line, here 3, counted from 1.
  EXPECT_TRUE(mPrompter.mShown[0].text.contains(ResourceHandler.getResourceString(568).arg(3).trimmed()))
      << mPrompter.mShown[0].text.toStdString();
  mPrompter.mShown.clear();

  mPrompter.mFiles << path;
  tab.btnLoadHexFileClick();
  // The good file has to enable programming even though a broken one was refused just before.
  ASSERT_TRUE(tab.ui().btnProgrammieren->isEnabled());
  tab.btnProgrammierenClick();
  WaitForJobs();
  EXPECT_EQ(tab.LastResult(), tFlowResult::Done);
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_EQ(mPrompter.mShown[0].text, tFirmwareUpdate::SuccessText().trimmed());
  // The node runs its bootloader until it is switched off and on: the window waits for a new connect.
  EXPECT_FALSE(w.ui.PageControl->isVisibleTo(&w));
  EXPECT_TRUE(w.ui.btnNodeConnect->isEnabled());

  TFormSimulation sim;
  sim.PowerCycle(1);
  // Removes the success message, so that the check after the connect sees only boxes of the
  // connect.
  mPrompter.mShown.clear();
  w.btnNodeConnectClick();
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  EXPECT_TRUE(w.ui.PageControl->isVisibleTo(&w));
}

// File dialogs open where their lists can be read, with the proposed name filled in.
TEST_F(WindowUserStoryTest, FileDialogsOpenReadableWithTheProposedName) {
  // Both results fit nine tenths of the screen with a limit of 960 x 600: 1366 x 728 reaches the
  // limit, 800 x 560 gives 720 x 504.
  EXPECT_EQ(FileDialog::OpeningSize(QSize(1366, 728)), QSize(960, 600));
  EXPECT_EQ(FileDialog::OpeningSize(QSize(800, 560)), QSize(720, 504)) << "a small screen keeps a margin";
  QTemporaryDir dir;
  QSize opened;
  QString proposed;
  // Ask() blocks until the dialog closes, so the look inside is queued beforehand and runs in the
  // dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // opened then stays an invalid size and the comparison below fails.
    if (!dialog) return;
    opened = dialog->size();
    // fileNameEdit is the name field of Qt's own dialog; a native dialog would leave proposed
    // empty.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) proposed = name->text();
    // Ends the wait in Ask(); without it the test would hang.
    dialog->reject();
  });
  const QString chosen =
      FileDialog::Ask(nullptr, QFileDialog::AcceptSave, QStringLiteral("t"), QStringLiteral("*.log"),
                      dir.filePath(QStringLiteral("candump-2026-12-15_101500.log")));
  EXPECT_TRUE(chosen.isEmpty()) << "cancelled";
  EXPECT_EQ(opened, FileDialog::OpeningSize(QGuiApplication::primaryScreen()->availableGeometry().size()));
  // On a screen 800 wide the dialog gets 720, which is still above this.
  EXPECT_GT(opened.width(), 624) << "wider than Qt's own choice";
  // The field shows the bare file name; the folder part of the proposal is not repeated in it.
  EXPECT_EQ(proposed, QStringLiteral("candump-2026-12-15_101500.log"));
}
