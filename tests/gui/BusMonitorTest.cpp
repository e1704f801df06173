// The live monitor in the monitor pane and the Extras entry that records a bus trace.
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include "GuiFixture.h"
#include "TBusTraceControl.h"
#include "TMonitorFeed.h"

using BusMonitorTest = GuiFixture;

// Checks how CAN frames reach the monitor pane as decoded text and how a bus trace is recorded to
// a file. Most tests drive the main window on a simulated bus, while two feed a TMonitorFeed with
// a bare QTextEdit directly. An active feed collects frames and flush puts them into the pane as
// one bounded batch. Device work runs in jobs, so the tests call WaitForJobs before they look at
// its results.
TEST_F(BusMonitorTest, ExpertMonitorShowsTheConnectDecoded) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nExpert=1\n"));
  auto& w = Open();
  EXPECT_FALSE(w.monitorFeed->active()) << "the pane starts hidden";
  // The menu entry toggles: this click shows the pane and starts the feed, the same call at the
  // end hides and stops it.
  w.MainMenuViewMonitorClick();
  ASSERT_TRUE(w.monitorFeed->active());
  w.btnCAN_InitClick();
  WaitForJobs();
  w.ui.SpinEditNodeID->setValue(7);
  w.btnNodeConnectClick();
  WaitForJobs();
  // Frames still collected are written now, so the text can be checked without waiting for the
  // next update.
  w.monitorFeed->flush();
  const QString text = w.ui.reMonitor->toPlainText();
  // The request goes to 0x600 + 7 = 0x607. Its bytes are the read command 40, the index 0x1018
  // with the low byte first (18 10) and subindex 01.
  EXPECT_TRUE(
      text.contains(QStringLiteral(" Tx 607 [8] 40 18 10 01 00 00 00 00  SDO read request, node 7: 1018/01")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("SDO answer, node 7: 1018/01 = 0x00000123 (291)")));
  // Hidden again, the pane takes no more frames.
  w.MainMenuViewMonitorClick();
  EXPECT_FALSE(w.monitorFeed->active());
}

// The bus thread reads the bus all the time: another node's traffic shows without any exchange of
// the program's own, and a busy bus does not let the pane grow.
TEST_F(BusMonitorTest, ExpertMonitorShowsTrafficWhileTheProgramIsIdle) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nExpert=1\n"));
  auto& w = OpenBus(QStringLiteral("sim:3=TXB,babble"));
  w.MainMenuViewMonitorClick();
  // No node is connected here, so the frames can come only from the simulated babble, not from an
  // answer to a request.
  EXPECT_TRUE(WaitUntil([&] {
    return w.ui.reMonitor->toPlainText().contains(QStringLiteral("Rx 181 [8] 00 00 00 00 00 00 00 00"));
  }));
  // Waiting for a full batch of lines keeps the upper limit below from being checked on a nearly
  // empty pane.
  EXPECT_TRUE(WaitUntil([&] { return w.ui.reMonitor->document()->blockCount() >= TMonitorFeed::cMaxBatch; }));
  EXPECT_LE(w.ui.reMonitor->document()->blockCount(), TMonitorFeed::cMaxLines);
}

// A line of the program's own (a job's failure) keeps the pane at its newest line.
TEST_F(BusMonitorTest, OwnLinesKeepThePaneFollowingItsEnd) {
  ResourceHandler.mLanguageId = 1;
  QTextEdit pane;
  // At this height 200 lines overflow the pane. If they all fitted, the scroll bar would have the
  // range 0 to 0 and the comparisons would hold whatever the feed did.
  pane.resize(300, 100);
  pane.show();
  PcanDriver driver;
  TMonitorFeed feed(pane, driver);
  for (int i = 0; i < 200; ++i) feed.appendLine(QStringLiteral("line %1").arg(i));
  QScrollBar* bar = pane.verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  feed.appendLine(QStringLiteral("EEPROM cell 12: Timeout"));
  EXPECT_EQ(bar->value(), bar->maximum()) << "the failure line scrolled the pane back";
}

TEST_F(BusMonitorTest, MonitorStaysOffOutsideExpertMode) {
  auto& w = Connected(1);
  EXPECT_FALSE(w.monitorFeed->active());
  EXPECT_TRUE(w.ui.reMonitor->toPlainText().isEmpty());
}

// A bus at full load: whatever passes, one batch and the pane stay bounded.
TEST_F(BusMonitorTest, FloodIsShownInBoundedBatches) {
  ResourceHandler.mLanguageId = 1;
  QTextEdit pane;
  PcanDriver driver;
  TMonitorFeed feed(pane, driver);
  // An inactive feed takes no frames, so without this the pane would stay empty.
  feed.setActive(true);
  CanMsg babble;
  babble.Id = 0x181;
  babble.Len = 8;
  for (int batch = 0; batch < 20; ++batch) {
    // All 1000 frames arrive before a single flush, so each round exceeds the batch limit; 20
    // rounds make 20000 frames for the limit on the whole pane.
    for (int i = 0; i < 1000; ++i) feed.frame(babble, false, std::chrono::system_clock::now());
    feed.flush();
  }
  EXPECT_LE(pane.document()->blockCount(), TMonitorFeed::cMaxLines);
  const QString text = pane.toPlainText();
  // The note counts what one flush dropped: the 1000 frames of a round less the cMaxBatch that are
  // shown.
  EXPECT_TRUE(text.contains(
      QStringLiteral("Monitor: %1 lines left out (busy bus)").arg(1000 - TMonitorFeed::cMaxBatch)));
  // The pane ends with a frame line, not with the note about lines left out. 0x181 is 0x180 + 1,
  // the first transmit PDO of node 1.
  EXPECT_TRUE(text.endsWith(QStringLiteral("Rx 181 [8] 00 00 00 00 00 00 00 00  TPDO1, node 1")));
}

TEST_F(BusMonitorTest, RecordBusTraceFromTheExtrasMenu) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\n"));
  auto& w = OpenBus(QStringLiteral("sim:7=FOREIGN"));
  QAction* entry = w.busTraceControl->MainMenuExtrasBusTrace;
  EXPECT_EQ(entry->text(), QStringLiteral("Record bus trace..."));
  EXPECT_TRUE(w.ui.MainMenuExtras->actions().contains(entry));

  // Cancelled file dialog: nothing recorded, nothing said.
  entry->trigger();
  // No file name was queued in the prompter, which counts as a cancelled dialog; the entry must
  // not stay checked either.
  EXPECT_FALSE(w.busTraceControl->Recording());
  EXPECT_FALSE(entry->isChecked());

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bus.log"));
  // The queued name is the answer to the file dialog that the next trigger opens.
  mPrompter.mFiles << file;
  entry->trigger();
  ASSERT_TRUE(w.busTraceControl->Recording());
  EXPECT_TRUE(entry->isChecked());
  w.ui.SpinEditNodeID->setValue(7);
  w.btnNodeConnectClick();
  WaitForJobs();
  // The same entry ends the recording; the file is read only after this, when the trace is
  // reported as saved.
  entry->trigger();
  EXPECT_FALSE(w.busTraceControl->Recording());
  ASSERT_FALSE(mPrompter.mShown.isEmpty());
  EXPECT_EQ(mPrompter.mShown.last().text, QStringLiteral("Bus trace saved: %1").arg(file));

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString trace = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(trace.contains(QStringLiteral(") sim 607#4018100100000000 T\n"))) << trace.toStdString();
  // The answer comes from 0x580 + 7 = 0x587. After command, index and subindex its data bytes 23
  // 01 00 00, low byte first, give 0x00000123.
  EXPECT_TRUE(trace.contains(QStringLiteral(") sim 587#4318100123010000 R\n")));

  ResourceHandler.mLanguageId = 0;
  // Changing the language ID alone does not relabel the entry; InitStrings sets the texts again.
  w.InitStrings();
  EXPECT_EQ(entry->text(), QStringLiteral("Busmitschnitt aufzeichnen..."));
}

TEST_F(BusMonitorTest, TraceFileThatCannotBeWrittenIsSaidWithItsReason) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\n"));
  auto& w = Open();
  // Start is called directly, past the file dialog, with a path whose folder does not exist, so
  // the file cannot be created.
  EXPECT_FALSE(w.busTraceControl->Start(QStringLiteral("/nonexistent-folder/bus.log")));
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown.first().kind, IPrompter::Kind::Error);
  // The text after the line break is the reason for the failure and is left open, since its
  // wording may differ between systems.
  EXPECT_TRUE(mPrompter.mShown.first().text.startsWith(
      QStringLiteral("The bus trace cannot be written: /nonexistent-folder/bus.log\n")));
}
