// The EEPROM pages inside the main window: grid, highlight, key filter, cell descriptions, the monitor,
// the report page and the diagnosis file of the Help menu.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "GuiFixture.h"
#include "TTabEntwicklung.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_DevEeprom2Page.h"
#include "ui_DevEepromPage.h"

namespace {

using EepromPagesTest = GuiFixture;

// Captions in tab order, so a test can compare positions with indexOf or turn a caption into the
// index that setCurrentIndex wants. A caption that is not there gives -1 from indexOf.
QStringList PageCaptions(TMainWindowForm& w) {
  QStringList out;
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  for (int i = 0; i < pc->count(); ++i) out << pc->tabText(i);
  return out;
}

TEST_F(EepromPagesTest, PagesSitBeforeTheBootloaderPage) {
  TMainWindowForm& w = Open();
  const QStringList captions = PageCaptions(w);
  EXPECT_LT(captions.indexOf(QStringLiteral("EEPROM")), captions.indexOf(QStringLiteral("EEPROM 2")));
  EXPECT_LT(captions.indexOf(QStringLiteral("EEPROM 2")), captions.indexOf(QStringLiteral("Bootloader")));
  // A missing caption has index -1, which would pass as "smaller" in the first comparison. With
  // this lower bound the chain 0 <= EEPROM < EEPROM 2 < Bootloader holds only if all three pages
  // exist.
  EXPECT_GE(captions.indexOf(QStringLiteral("EEPROM")), 0);
}

TEST_F(EepromPagesTest, ReadShowsTheCellsAndFailuresGoToTheMonitor) {
  TMainWindowForm& w = Connected(1);
  auto* device = dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(1));
  // Taking the object for one cell out of the node makes just cell 0x10 fail, while the other 255
  // still answer. The change runs through OnSim because the simulation works on its own thread.
  OnSim([&] { device->remove(0x20FF, 0x10); });
  DevEepromPage& page = *w.TabSheetEEPROM;
  Ui::DevEepromPage& u = page.ui();
  page.btnEEReadClick();
  // Checked before WaitForJobs, while the read is still under way: the buttons must be locked by
  // the time the click handler returns.
  for (QPushButton* b :
       {u.btnEERead, u.btnEEWrite, u.btnLoadValues, u.btnSaveValues, u.btnFillFF, u.btnCalcCS})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  WaitForJobs();
  QTableWidget* grid = u.StringGridEEPROM;
  EXPECT_EQ(grid->item(0x8, 0x1)->text(), QStringLiteral("01"));  // cell 0x81: node ID
  // Row is cell number / 16 and column is cell number % 16, so the removed cell 0x10 stands in row
  // 1, column 0.
  EXPECT_EQ(grid->item(0x1, 0x0)->text(), QStringLiteral("##"));
  EXPECT_EQ(u.MemoEEText->document()->blockCount(), 255);
  // An empty document counts one block too, so this only rules out further lines; the text check
  // that follows proves that the one line is there.
  EXPECT_EQ(w.ui.reMonitor->document()->blockCount(), 1);
  EXPECT_TRUE(w.ui.reMonitor->toPlainText().startsWith(
      QStringLiteral("EEPROM cell 10 (row 1x, column x0) not read: ")))
      << w.ui.reMonitor->toPlainText().toStdString();
  EXPECT_EQ(u.btnEERead->text(), QStringLiteral("Read"));
  EXPECT_TRUE(u.btnEERead->isEnabled());
  // 256 cells fill sixteen rows, so the last one, row 15, has to stay visible.
  EXPECT_FALSE(grid->isRowHidden(15));
  EXPECT_TRUE(u.LabelEEStatus->text().startsWith(QStringLiteral("255 of 256 cells read.")));
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();

  // An edited cell is what Write sends.
  grid->item(0xF, 0x0)->setText(QStringLiteral("5A"));
  // The failed read left "##" here, which is no byte value, so the cell gets hex digits before the
  // write.
  grid->item(0x1, 0x0)->setText(QStringLiteral("00"));
  OnSim([&] {
    device->define(0x20FF, 0x10, 0, 1);  // answers again (a plain object, not a memory cell)
  });
  page.btnEEWriteClick();
  WaitForJobs();
  // Row 0xF, column 0 is cell 0xF0. The value is looked up in the simulated device's memory, not
  // in the grid, so it proves that the write arrived.
  OnSim([&] { EXPECT_EQ(device->memoryByte(0, 0xF0), 0x5A); });
  EXPECT_EQ(u.btnEEWrite->text(), QStringLiteral("Write"));
  EXPECT_TRUE(u.LabelEEStatus->text().startsWith(QStringLiteral("255 of 255 cells written.")))
      << u.LabelEEStatus->text().toStdString();
}

TEST_F(EepromPagesTest, AFailedReadShowsHashesThatFitTheirCellsAndNamesEachCellInTheMonitor) {
  TMainWindowForm& w = Connected(2);  // TX-A: cells 0x00..0x7F
  // The node falls silent only after Connected has finished, since connecting needs its answers.
  OnSim([&] { sim::Simulation::instance().node(2)->faults().silent = true; });
  w.mDMU->mTimeout = 5;  // each cell waits out the time-out of a node that answers nothing
  // The page has to be on top in a visible window, or the grid would not have the column widths
  // and cell rectangles that are measured below.
  w.SetTabVisible(w.tabEntwicklung, true);
  w.show();
  w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
  w.tabEntwicklung->ui.PageControlEntwicklung->setCurrentIndex(
      PageCaptions(w).indexOf(QStringLiteral("EEPROM")));
  DevEepromPage& page = *w.TabSheetEEPROM;
  QTableWidget* grid = page.ui().StringGridEEPROM;
  page.btnEEReadClick();
  WaitForJobs();
  // Runs the layout and resize events still queued, so that the measurements see the final widths.
  QApplication::processEvents();

  // Each failed cell is drawn as "##" in full; so is every byte a read can bring.
  const QFontMetrics metrics(grid->font());
  // Qt's styles keep this margin plus one pixel free on each side of an item's text, hence the
  // cell width less two margins as room for the text.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  QStringList texts{QStringLiteral("##")};
  // Adds "00", "11" up to "FF". The widest byte in a font is a doubled digit, so these sixteen
  // pairs stand for all 256 values.
  for (QChar c : QStringLiteral("0123456789ABCDEF")) texts << QString(2, c);
  for (int n = 0; n < 0x80; ++n) {
    const QModelIndex index = grid->model()->index(n / 16, n % 16);
    ASSERT_EQ(index.data().toString(), QStringLiteral("##")) << n;
    const int room = grid->visualRect(index).width() - 2 * margin;
    // elidedText returns the text unchanged only if it fits into the room; otherwise it ends in an
    // ellipsis and the comparison fails.
    for (const QString& text : texts)
      EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room), text) << n << " " << text.toStdString();
  }
  EXPECT_GE(grid->horizontalHeader()->sectionSize(0),
            metrics.horizontalAdvance(QStringLiteral("##")) + 2 * margin);

  // One monitor line per cell, each naming its cell by number, row and column.
  const QStringList lines = w.ui.reMonitor->toPlainText().split(QLatin1Char('\n'));
  // Stops the test on a wrong count, because the loop below indexes the lines directly, up to
  // 0x7F. Line n belongs to cell n.
  ASSERT_EQ(lines.size(), 0x80);
  // The first cell, the first cell of the second row, one whose row and column differ, and the
  // last. 0x45 gives "EEPROM cell 45 (row 4x, column x5) not read: ".
  for (int n : {0x00, 0x10, 0x45, 0x7F}) {
    auto hex = [](int v, int digits) {
      return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
    };
    const QString cell = QStringLiteral("EEPROM cell %1 (row %2x, column x%3) not read: ")
                             .arg(hex(n, 2), hex(n / 16, 1), hex(n % 16, 1));
    EXPECT_TRUE(lines[n].startsWith(cell)) << lines[n].toStdString();
  }
  // A set drops duplicates, so 128 entries mean that no two cells share the same line.
  EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 0x80);
  EXPECT_TRUE(page.ui().LabelEEStatus->text().startsWith(QStringLiteral("0 of 128 cells read.")))
      << page.ui().LabelEEStatus->text().toStdString();
}

TEST_F(EepromPagesTest, CustomerHighlightAndKeyFilter) {
  TMainWindowForm& w = Open();
  Ui::DevEepromPage& u = w.TabSheetEEPROM->ui();
  QTableWidget* grid = u.StringGridEEPROM;
  // Takes a cell number, finds its item by row n / 16 and column n % 16, and compares the
  // background with the page's own highlight colour.
  auto lit = [grid](int n) {
    return grid->item(n / 16, n % 16)->background().color() == DevEepromPage::HighlightColor();
  };
  u.ComboBoxKunde->setCurrentIndex(2);  // Lanter
  // Goes through all 256 cells, so that a cell lit by mistake fails as well as one left dark.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(lit(n), n == 0x01 || n == 0x1E || n == 0x82 || n == 0x8A) << n;
  // Going back to the first entry must take away the highlight set before, not just add none.
  u.ComboBoxKunde->setCurrentIndex(0);
  for (int n = 0; n < 256; ++n) EXPECT_FALSE(lit(n)) << n;

  // Typing into a cell: hex digits in upper case, at most two, no letter beyond F.
  w.SetTabVisible(w.tabEntwicklung, true);
  w.show();
  w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
  w.tabEntwicklung->ui.PageControlEntwicklung->setCurrentIndex(
      PageCaptions(w).indexOf(QStringLiteral("EEPROM")));
  grid->setCurrentCell(2, 3);
  grid->setFocus();
  grid->editItem(grid->item(2, 3));
  QApplication::processEvents();
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The old digits must go first, since a field that already holds two would take no more.
  editor->clear();
  // "g" is refused, "1" is taken, "a" becomes "A", and "7" would be a third digit: "1A" remains.
  QTest::keyClicks(editor, QStringLiteral("g1a7"));
  EXPECT_EQ(editor->text(), QStringLiteral("1A"));
  // Qt's item delegates commit on Return through a queued call, so the events must run before the
  // image can hold the new value. Row 2, column 3 is cell 0x23.
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(w.TabSheetEEPROM->image().Cell(0x23), QStringLiteral("1A"));
}

TEST_F(EepromPagesTest, TXAReadShowsEightRowsAndDescribesTheSelectedCell) {
  TMainWindowForm& w = Connected(2);
  DevEepromPage& page = *w.TabSheetEEPROM;
  Ui::DevEepromPage& u = page.ui();
  page.btnEEReadClick();
  WaitForJobs();
  // 128 cells fill rows 0 to 7, so row 7 is the last visible one and row 8 the first hidden one.
  EXPECT_FALSE(u.StringGridEEPROM->isRowHidden(7));
  EXPECT_TRUE(u.StringGridEEPROM->isRowHidden(8));
  u.StringGridEEPROM->setCurrentCell(4, 5);  // entry 0x45: node ID
  EXPECT_TRUE(u.MemoEEText->toPlainText().endsWith(QStringLiteral("Node Id\n2")))
      << u.MemoEEText->toPlainText().right(40).toStdString();
  // The refusal is expected as soon as the call returns; no job has to be waited for.
  page.btnCalcCSClick();
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("Only possible with TX-B!")});
}

TEST_F(EepromPagesTest, ReportPage) {
  TMainWindowForm& w = Connected(1);
  DevEeprom2Page& page = *w.TabSheetEEPROM2;
  page.ButtonShowClick();
  WaitForJobs();
  const QString text = page.ui().MemoEEPROMText->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Factory settings\n")));  // the English window's labels
  // The values stand in one column after the longest name, whatever number of tabs the report has.
  const QStringList lines = text.split(QLatin1Char('\n'));
  // "Node-ID" has 7 characters and is padded with 19 blanks, so its value starts at index 26.
  EXPECT_TRUE(lines.contains(QStringLiteral("Node-ID").leftJustified(26) + QStringLiteral("1")));
  for (const QString& label : {QStringLiteral("Device variant"), QStringLiteral("Manufacturer Device Name"),
                               QStringLiteral("Life Time Factor"), QStringLiteral("KA"),
                               QStringLiteral("AI Inp Scaling 1 PV1"), QStringLiteral("CS 00-0F")}) {
    // The blank after the label keeps a short name such as "KA" from matching a longer one that
    // begins with the same letters.
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const QString& l) { return l.startsWith(label + QLatin1Char(' ')); });
    ASSERT_NE(line, lines.end()) << label.toStdString();
    // Nothing but the label may stand in the first 26 characters, and index 26 must already belong
    // to the value: a shift either way fails one of the two checks.
    EXPECT_EQ(line->left(26).trimmed(), label);
    EXPECT_NE(line->at(26), QLatin1Char(' ')) << line->toStdString();
  }
  EXPECT_FALSE(text.contains(QLatin1Char('\t')));
  EXPECT_TRUE(page.ui().ButtonShow->isEnabled());
}

TEST_F(EepromPagesTest, DiagnosisMenuOnlyWhileConnected) {
  TMainWindowForm& w = OpenBus();
  EXPECT_FALSE(w.ui.MainMenuHilfeDiagnose->isEnabled());
  w.ui.SpinEditNodeID->setValue(2);
  w.btnNodeConnectClick();
  WaitForJobs();
  ASSERT_TRUE(w.ui.MainMenuHilfeDiagnose->isEnabled());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("diag.txt"));
  // The path has to wait in the prompter before the menu action runs, because the action takes its
  // file name from there.
  mPrompter.mFiles << path;
  w.ui.MainMenuHilfeDiagnose->trigger();
  WaitForJobs();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is opened without the Text flag, so the line ends are not translated and each CR LF
  // can be counted.
  EXPECT_EQ(f.readAll().count("\r\n"), 273);
  EXPECT_TRUE(mPrompter.texts().last().startsWith(QStringLiteral("Diagnosis file saved: ")));
}

// Runs only if the environment variable names a folder. Two languages times two nodes with two
// pages each give eight pictures, for example eeprom_1_de.png.
TEST_F(EepromPagesTest, Screenshots) {
  const QString dir = qEnvironmentVariable("SENDARO_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "SENDARO_SHOTS not set";
  QDir().mkpath(dir);
  for (int lang : {0, 1}) {
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nExpert=1\n").arg(lang));
    for (int node : {1, 2}) {
      TMainWindowForm& w = Connected(node);
      w.show();
      w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
      QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
      pc->setCurrentIndex(PageCaptions(w).indexOf(QStringLiteral("EEPROM")));
      w.TabSheetEEPROM->ui().ComboBoxKunde->setCurrentIndex(2);
      w.TabSheetEEPROM->btnEEReadClick();
      WaitForJobs();
      w.TabSheetEEPROM->ui().StringGridEEPROM->setCurrentCell(4, 5);
      QCoreApplication::processEvents();
      const QString suffix = QStringLiteral("_%1_%2.png").arg(node).arg(lang == 0 ? "de" : "en");
      w.grab().save(QDir(dir).filePath(QStringLiteral("eeprom") + suffix));
      pc->setCurrentIndex(PageCaptions(w).indexOf(QStringLiteral("EEPROM 2")));
      w.TabSheetEEPROM2->ButtonShowClick();
      WaitForJobs();
      QCoreApplication::processEvents();
      w.grab().save(QDir(dir).filePath(QStringLiteral("eeprom2") + suffix));
      mPrompter.mShown.clear();
      // The fixture is taken down and set up by hand so that each node gets a fresh window within
      // one test. The settings are written again afterwards, for the next node in the same
      // language; the write at the head of the outer loop serves only the first node.
      TearDown();
      SetUp();
      WriteIni(QStringLiteral("[Global]\nLanguage=%1\nExpert=1\n").arg(lang));
    }
  }
}

}  // namespace
