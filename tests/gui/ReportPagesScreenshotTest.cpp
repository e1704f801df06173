// Pictures of the pages with reports, listings and logs at 1366 x 768 with the monitor open, in both
// languages, when SENDARO_SHOTS names a folder: the EEPROM grid after a failed read, the EEPROM report,
// the OD scan after Save, the LSS page after a switch among other traffic, both firmware pages with a
// listing in the log, and the device search after Copy.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <mutex>

#include "../unit/firmware/BootloaderTestSupport.h"
#include "DevBootloaderPage.h"
#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "DevLSSPage.h"
#include "DevODScanPage.h"
#include "GuiFixture.h"
#include "TTabBootloader.h"
#include "TTabEntwicklung.h"
#include "dialogs/TFormSlaveSuchen.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_DevODScanPage.h"

using ReportPagesScreenshotTest = GuiFixture;

// Fills the report, listing and log pages with real output from simulated node 1 and saves a PNG
// of each at one window size, once per language. Every step starts a job through the page's own
// handler, waits for it and only then takes the picture, since a running job would leave the page
// half filled. File dialogs are answered in advance through the prompter's list. A pass ends by
// rebuilding the fixture, so that the second language starts afresh.
TEST_F(ReportPagesScreenshotTest, ReportPagesAt1366x768WithTheMonitor) {
  const QString dir = qEnvironmentVariable("SENDARO_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "SENDARO_SHOTS not set";
  QDir().mkpath(dir);
  QTemporaryDir files;
  for (int lang : {0, 1}) {
    const QString suffix = lang == 0 ? QStringLiteral("_de.png") : QStringLiteral("_en.png");
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nExpert=1\nStartSearch=1\nEndSearch=3\n").arg(lang));
    TMainWindowForm& w = Connected(1);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 768);
    w.show();
    w.MainMenuViewMonitorClick();
    // Only grabs, so the widget must already be shown.
    auto save = [&](QWidget& widget, const char* name) {
      QCoreApplication::processEvents();
      widget.grab().save(QDir(dir).filePath(QLatin1String(name) + suffix));
    };
    QTabWidget* dev = w.tabEntwicklung->ui.PageControlEntwicklung;
    auto showDevPage = [&](const QString& caption) {
      w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
      for (int i = 0; i < dev->count(); ++i)
        if (dev->tabText(i) == caption) dev->setCurrentIndex(i);
    };

    auto* device = dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(1));
    // Takes subindexes 0x10 to 0x13 of 0x20FF from the device before the EEPROM page is read, so
    // that the read meets missing entries.
    OnSim([&] {
      for (int sub = 0x10; sub < 0x14; ++sub) device->remove(0x20FF, uint8_t(sub));
    });
    showDevPage(QStringLiteral("EEPROM"));
    w.TabSheetEEPROM->btnEEReadClick();
    WaitForJobs();
    save(w, "r1_eeprom");

    showDevPage(QStringLiteral("EEPROM 2"));
    w.TabSheetEEPROM2->ButtonShowClick();
    WaitForJobs();
    save(w, "r2_eeprom2");

    showDevPage(QStringLiteral("OD Scan"));
    w.TabSheetODScan->ui().cbOD1xxx->setChecked(true);
    w.TabSheetODScan->btnODScanStartClick();
    WaitForJobs();
    // The answer must be queued before Save asks for a file name.
    mPrompter.mFiles << files.filePath(QStringLiteral("scan.txt"));
    w.TabSheetODScan->btnSaveODScanClick();
    save(w, "r3_odscan");

    showDevPage(QStringLiteral("LSS"));
    // Selective switching in LSS picks a device by its identity, so the identity is read, and the
    // read awaited, before the switch.
    w.TabSheetLSS->ButtonLSSIdentityReadClick();
    WaitForJobs();
    w.TabSheetLSS->ButtonLSSSwitchModeSelectiveConfigurationClick();
    WaitForJobs();
    save(w, "r4_lss");

    const auto image = TestFirmware();
    const QString hexFile = files.filePath(QStringLiteral("fw.hex"));
    ASSERT_TRUE(WriteTextFile(hexFile, HexTextOf(image.data(), 0x200)));
    mPrompter.mFiles << hexFile;
    showDevPage(QStringLiteral("Bootloader"));
    // The button is looked up by object name; after a rename the lookup gives null and this line
    // would crash.
    w.TabSheetBootloader->findChild<QPushButton*>(QStringLiteral("ButtonLoadHexFile"))->click();
    save(w, "r5_dev_bootloader");
    w.SetTabVisible(w.tabBootloader, true);
    w.ui.PageControl->setCurrentWidget(w.tabBootloader);
    save(w, "r6_firmware");

    TFormSlaveSuchen search(mPrompter, w.jobs());
    // Queued before SearchDevice is called, so that it runs from the event loop while the search
    // form is open. The exit click at its end lets SearchDevice return.
    QTimer::singleShot(0, [&] {
      search.SpeedButtonStartSearchClick();
      WaitUntil([&] { return !w.jobs().active(); });
      search.PopupMenuKopierenClick();
      save(search, "r7_search");
      search.SpeedButtonExitClick();
    });
    search.SearchDevice(*w.mDMU);
    mPrompter.mShown.clear();
    // The framework calls SetUp before and TearDown after the test body, so this pair in reverse
    // order keeps the calls balanced. Everything obtained from the old window or simulation is
    // invalid from here on.
    TearDown();
    SetUp();
  }
}
