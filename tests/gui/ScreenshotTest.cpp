// Pictures of every state and dialog in both languages, when SENDARO_SHOTS names a folder.
#include <QDir>
#include <QTimer>

#include "DevBootloaderPage.h"
#include "DevDiversesPage.h"
#include "GuiFixture.h"
#include "TTabBootloader.h"
#include "TTabEntwicklung.h"
#include "dialogs/TFormAbout.h"
#include "dialogs/TFormSettings.h"
#include "dialogs/TFormSimulation.h"
#include "dialogs/TFormSlaveSuchen.h"

using ScreenshotTest = GuiFixture;

// Walks one main window per language through its states on the simulated bus and saves a numbered
// picture of each state and dialog. The steps build on one another: the bus is initialised first,
// then node 1 is connected, and the pages and dialogs that follow are taken from that connected
// window. It makes no comparisons of its own, so the pictures have to be judged by eye.
TEST_F(ScreenshotTest, EveryStateAndDialog) {
  const QString dir = qEnvironmentVariable("SENDARO_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "SENDARO_SHOTS not set";
  QDir().mkpath(dir);
  for (int lang : {0, 1}) {
    const QString suffix = lang == 0 ? QStringLiteral("_de.png") : QStringLiteral("_en.png");
    // Events are processed between show and grab so that pending layout and paint work is done
    // first. With lang 0 the name "1_caninit" becomes "1_caninit_de.png".
    auto save = [&](QWidget& w, const char* name) {
      w.show();
      QCoreApplication::processEvents();
      w.grab().save(QDir(dir).filePath(QLatin1String(name) + suffix));
    };
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nStartSearch=1\nEndSearch=10\n").arg(lang));
    auto& w = Open(QStringLiteral("sim"));
    save(w, "1_caninit");
    w.btnCAN_InitClick();
    WaitForJobs();
    save(w, "2_waitnode");
    w.ui.SpinEditNodeID->setValue(1);
    w.btnNodeConnectClick();
    WaitForJobs();
    save(w, "3_connected");
    for (int page : {2, 3, 4}) {
      w.ui.PageControl->setCurrentIndex(page);
      save(w, page == 2 ? "4_calibration" : page == 3 ? "5_devsettings" : "6_nmt");
    }
    w.SetTabVisible(w.tabBootloader, true);
    w.ui.PageControl->setCurrentWidget(w.tabBootloader);
    save(w, "12_firmware");
    w.SetTabVisible(w.tabEntwicklung, true);
    w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
    QTabWidget* dev = w.tabEntwicklung->ui.PageControlEntwicklung;
    // Finds the page by caption; if none matches, the current page stays and the next picture
    // repeats it.
    auto showDevPage = [dev](const QString& caption) {
      for (int i = 0; i < dev->count(); ++i)
        if (dev->tabText(i) == caption) dev->setCurrentIndex(i);
    };
    showDevPage(QStringLiteral("Bootloader"));
    save(w, "13_dev_bootloader");
    showDevPage(QStringLiteral("Diverses"));
    save(w, "14_dev_diverses");
    w.TabSheetDiverses->grab().save(QDir(dir).filePath(QStringLiteral("15_diverses_page") + suffix));
    w.ui.PageControl->setCurrentIndex(0);
    w.MainMenuViewMonitorClick();
    save(w, "7_monitor");
    TFormSettings settings(mPrompter);
    save(settings, "8_settings");
    TFormAbout about;
    about.adjustSize();
    save(about, "9_about");
    TFormSlaveSuchen search(mPrompter, w.jobs());
    // Queued first because SearchDevice blocks in the dialog's event loop; the closing click in
    // here is what lets it return.
    QTimer::singleShot(0, [&] {
      search.SpeedButtonStartSearchClick();
      WaitUntil([&] { return !w.jobs().active(); });
      save(search, "10_search");
      search.SpeedButtonExitClick();
    });
    search.SearchDevice(*w.mDMU);
    TFormSimulation simulation;
    save(simulation, "11_simulation");
    w.hide();
  }
}
