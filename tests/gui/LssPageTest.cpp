// The development page "LSS": its place, the identity read into the fields, the switches, and the
// buttons coming back after every failure.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <mutex>

#include "DevLSSPage.h"
#include "GuiFixture.h"
#include "TTabEntwicklung.h"
#include "ui_DevLSSPage.h"

namespace {

using LssPageTest = GuiFixture;

// The neighbours are found by position, so the test fails if a page is inserted between these
// three or if their order changes.
TEST_F(LssPageTest, SitsBetweenTheEepromAndBootloaderPages) {
  TMainWindowForm& w = Open();
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  // indexOf gives -1 for a page that is not in the tab widget. Requiring at least 1 rules that out
  // and also keeps lss - 1 a valid index for the left neighbour.
  const int lss = pc->indexOf(w.TabSheetLSS);
  ASSERT_GE(lss, 1);
  EXPECT_EQ(pc->tabText(lss), QStringLiteral("LSS"));
  EXPECT_EQ(pc->tabText(lss - 1), QStringLiteral("EEPROM 2"));
  EXPECT_EQ(pc->tabText(lss + 1), QStringLiteral("Bootloader"));
}

// The serial 3000000000 is above 2147483647, the largest signed 32-bit value, but still fits in 32
// unsigned bits. A signed conversion on the way into the field or back out to the bus would change
// it, and the switch would then find no matching node.
TEST_F(LssPageTest, ReadIdentityThenSwitchSelectiveWithASerialAbove2To31) {
  OpenBus(QStringLiteral("sim:1=TXB,serial=3000000000;2=TXA"));
  mWindow->ui.SpinEditNodeID->setValue(1);
  mWindow->btnNodeConnectClick();
  WaitForJobs();
  Ui::DevLSSPage& u = mWindow->TabSheetLSS->ui();
  mPrompter.mShown.clear();
  // The click only starts the read and returns. The buttons must therefore be checked before
  // WaitForJobs, because they are enabled again once the job has ended.
  mWindow->TabSheetLSS->ButtonLSSIdentityReadClick();
  // While the read runs, no other LSS action starts.
  for (QPushButton* b :
       {u.ButtonLSSIdentityRead, u.ButtonLSSSwitchModeGlobalOperation,
        u.ButtonLSSSwitchModeGlobalConfiguration, u.ButtonLSSSwitchModeSelectiveConfiguration})
    EXPECT_FALSE(b->isEnabled());
  WaitForJobs();
  EXPECT_EQ(u.EditLSSVendorID->text(), QStringLiteral("741"));
  EXPECT_EQ(u.EditLSSProductCode->text(), QStringLiteral("2100"));
  EXPECT_EQ(u.EditLSSRevisionNumber->text(), QStringLiteral("65541"));
  EXPECT_EQ(u.EditLSSSerialNumber->text(), QStringLiteral("3000000000"));
  EXPECT_TRUE(u.ButtonLSSIdentityRead->isEnabled());

  // The selective switch takes the identity from the four edit fields, so it relies on the read
  // above having filled them with node 1's values.
  mWindow->TabSheetLSS->ButtonLSSSwitchModeSelectiveConfigurationClick();
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  EXPECT_TRUE(u.ButtonLSSSwitchModeSelectiveConfiguration->isEnabled());
}

TEST_F(LssPageTest, OtherTrafficGoesToTheMonitorAndOnlyAMissingConfirmationIsAnError) {
  // Node 2 never stops sending: frames that are no confirmation come during every wait.
  OpenBus(QStringLiteral("sim:1=TXB;2=TXA,babble"));
  mWindow->ui.SpinEditNodeID->setValue(1);
  mWindow->btnNodeConnectClick();
  WaitForJobs();
  DevLSSPage& page = *mWindow->TabSheetLSS;
  Ui::DevLSSPage& u = page.ui();
  // Fills the fields with node 1's identity, which the selective switch below needs in order to be
  // confirmed.
  page.ButtonLSSIdentityReadClick();
  WaitForJobs();
  mPrompter.mShown.clear();
  // Emptied after the read, so that the lines looked for below can only come from the switch.
  mWindow->ui.reMonitor->clear();

  page.ButtonLSSSwitchModeSelectiveConfigurationClick();
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  EXPECT_TRUE(u.LabelLSSStatus->text().startsWith(QStringLiteral("Switch Mode Selective confirmed (")))
      << u.LabelLSSStatus->text().toStdString();
  const QString monitor = mWindow->ui.reMonitor->toPlainText();
  EXPECT_TRUE(monitor.contains(QStringLiteral("LSS: other frame during Switch Mode Selective: 181#")))
      << monitor.left(300).toStdString();
  // Not every foreign frame gets a line of its own: the rest are summed up in one line with their
  // number. That number depends on timing, so only the text after it is compared.
  EXPECT_TRUE(monitor.contains(QStringLiteral(" more frames during Switch Mode Selective")));

  // Another serial number: no node confirms. One box says so, with the other frames' number.
  u.EditLSSSerialNumber->setText(QString::number(u.EditLSSSerialNumber->text().toUInt() + 1));
  page.ButtonLSSSwitchModeSelectiveConfigurationClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1) << mPrompter.texts().join('\n').toStdString();
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  // The box has three lines: the heading, the cause with the waiting time, and the count of other
  // frames, whose leading number varies from run to run.
  const QStringList box = mPrompter.mShown[0].text.split(QLatin1Char('\n'));
  ASSERT_EQ(box.size(), 3);
  EXPECT_EQ(box[0], QStringLiteral("Time Out!"));
  EXPECT_EQ(box[1],
            QStringLiteral(
                "Switch Mode Selective not confirmed: no node with this identity answered within 1000 ms."));
  EXPECT_TRUE(box[2].endsWith(QStringLiteral(
      " other frames came during the wait, none of them the confirmation (see the monitor).")));
  // The "confirmed" text of the first switch must be gone, or the page would still report success
  // after a failure.
  EXPECT_TRUE(u.LabelLSSStatus->text().isEmpty());
  EXPECT_TRUE(u.ButtonLSSSwitchModeSelectiveConfiguration->isEnabled());

  // Switch mode global awaits no answer: the page says it went out.
  page.ButtonLSSSwitchModeGlobalOperationClick();
  WaitForJobs();
  EXPECT_EQ(u.LabelLSSStatus->text(), QStringLiteral("Switch Mode Global %1 sent (no answer expected).")
                                          .arg(u.ButtonLSSSwitchModeGlobalOperation->text()));
}

// Each case prepares one fault, clicks, and compares the complete list of boxes, so an additional
// or missing message fails as well. The cases share one window and nothing is reset between them:
// what one case leaves in the fields or in mNodeID is still there for the next.
TEST_F(LssPageTest, ButtonsComeBackAfterEveryFailure) {
  TMainWindowForm& w = Connected(1);
  // The expected texts in the table are the German ones, language 0.
  ResourceHandler.mLanguageId = 0;
  DevLSSPage& page = *w.TabSheetLSS;
  Ui::DevLSSPage& u = page.ui();
  // The serial 4294967296 in the first case is 2^32, one more than 32 bits can hold, so it is
  // rejected while the fields are read. In the identity case nobody answers as node 9. The read
  // carries on after a failed entry, which gives four equal messages, one for each field.
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> click;
    QPushButton* button;
    QStringList texts;
  } cases[] = {
      {"edit field",
       [&] { u.EditLSSSerialNumber->setText(QStringLiteral("4294967296")); },
       [&] { page.ButtonLSSSwitchModeSelectiveConfigurationClick(); },
       u.ButtonLSSSwitchModeSelectiveConfiguration,
       {QStringLiteral("Fehler beim Lesen der Werte aus Edit-Feld")}},
      {"selective write",
       [&] {
         // All four fields need a readable value here, since the first case left an unreadable
         // serial number that would stop the switch before it writes anything.
         for (QLineEdit* e :
              {u.EditLSSVendorID, u.EditLSSProductCode, u.EditLSSRevisionNumber, u.EditLSSSerialNumber})
           e->setText(QStringLiteral("$10"));
         // Lets one write through and refuses the next. The first frame goes out and the second,
         // with the product code, fails, which is why the message names ProductCode. The global
         // cases pass 0 instead, so their very first write is refused.
         OnSim([&] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_BUSOFF, 1, 1); });
       },
       [&] { page.ButtonLSSSwitchModeSelectiveConfigurationClick(); },
       u.ButtonLSSSwitchModeSelectiveConfiguration,
       {QStringLiteral("Fehler bei CAN Write (ProductCode)")}},
      {"global write",
       [&] { OnSim([&] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_BUSOFF, 0, 1); }); },
       [&] { page.ButtonLSSSwitchModeGlobalOperationClick(); },
       u.ButtonLSSSwitchModeGlobalOperation,
       {QStringLiteral("Fehler bei CAN Write")}},
      {"global write",
       [&] { OnSim([&] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_BUSOFF, 0, 1); }); },
       [&] { page.ButtonLSSSwitchModeGlobalConfigurationClick(); },
       u.ButtonLSSSwitchModeGlobalConfiguration,
       {QStringLiteral("Fehler bei CAN Write")}},
      {"identity", [&] { w.mDMU->mNodeID = 9; }, [&] { page.ButtonLSSIdentityReadClick(); },
       u.ButtonLSSIdentityRead, QStringList(4, QStringLiteral("Keine Verbindung zu Knoten-Nr.  9 !"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mPrompter.mShown.clear();
    c.prepare();
    c.click();
    WaitForJobs();
    EXPECT_EQ(mPrompter.texts(), c.texts);
    for (const auto& shown : mPrompter.mShown) EXPECT_EQ(shown.kind, IPrompter::Kind::Error);
    EXPECT_TRUE(c.button->isEnabled());
  }
  // ResourceHandler outlives this window, so the language is set back for the tests that follow.
  // The checks above are EXPECTs, which do not leave the function early, so this line is reached
  // even when a case fails.
  ResourceHandler.mLanguageId = 1;
}

// Checks nothing: it only produces a picture, and only when the environment variable names a
// folder.
TEST_F(LssPageTest, Screenshot) {
  const QString dir = qEnvironmentVariable("SENDARO_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "SENDARO_SHOTS not set";
  QDir().mkpath(dir);
  // Has to be written before Connected opens the window, so that the window starts with this
  // setting.
  WriteIni(QStringLiteral("[Global]\nExpert=1\n"));
  TMainWindowForm& w = Connected(1);
  w.show();
  w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
  // Both the outer tab and the inner page must be current, as grab renders the window as it is
  // shown.
  w.tabEntwicklung->ui.PageControlEntwicklung->setCurrentWidget(w.TabSheetLSS);
  w.TabSheetLSS->ButtonLSSIdentityReadClick();
  WaitForJobs();
  // Handles events still queued after the job, so that pending updates are in the picture.
  QCoreApplication::processEvents();
  w.grab().save(QDir(dir).filePath(QStringLiteral("lss.png")));
}

}  // namespace
