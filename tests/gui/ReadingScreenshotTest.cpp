// Pictures of the reading, the recorder, the page "Diverses", the status bar and the settings note at
// the common screen sizes in both languages, when SENDARO_SHOTS names a folder.
#include <QDir>
#include <QLineEdit>
#include <cmath>

#include "DevDiversesPage.h"
#include "DevSchreiberPage.h"
#include "GuiFixture.h"
#include "TTabDeviceInformation.h"
#include "TTabEntwicklung.h"
#include "dialogs/TFormSettings.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_DevDiversesPage.h"
#include "ui_DevSchreiberPage.h"

using ReadingScreenshotTest = GuiFixture;

// Walks the main window through fixed states against simulated node 2 and saves a PNG of each,
// once per language. The pictures are for a person to look at: no expectation is checked, and the
// result of saving is ignored. Each pass writes the ini text first, then opens the window,
// connects, and goes through the reading, "Diverses", the recorder and the settings form in that
// order. The pages share one window and one node, so each picture shows what the earlier steps
// left behind.
TEST_F(ReadingScreenshotTest, ReadingRecorderDiversesAndChannel) {
  const QString dir = qEnvironmentVariable("SENDARO_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "SENDARO_SHOTS not set";
  QDir().mkpath(dir);
  for (int lang : {0, 1}) {
    const QString suffix = lang == 0 ? QStringLiteral("_de.png") : QStringLiteral("_en.png");
    // Pending layout and paint events are handled before the grab, otherwise the picture could
    // show the previous state.
    auto save = [&](QWidget& w, const QString& name) {
      w.show();
      QCoreApplication::processEvents();
      w.grab().save(QDir(dir).filePath(name + suffix));
    };
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\nExpert=1\n").arg(lang));
    auto& w = OpenBus(QStringLiteral("sim"));
    w.ui.SpinEditNodeID->setValue(2);
    w.btnNodeConnectClick();
    WaitForJobs();
    auto* node = dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(2));
    OnSim([&] { node->setAppliedPressureBar(1.2345); });
    // Every size gets its own reading and file name, for example r1_reading_730_de.png. Leaving a
    // maximised state first lets the resize take effect.
    for (const QSize& size : {QSize(730, 500), QSize(1366, 768), QSize(1920, 1080)}) {
      w.showNormal();
      w.resize(size);
      w.ui.PageControl->setCurrentWidget(w.tabDeviceInformation);
      QCoreApplication::processEvents();
      w.tabDeviceInformation->btnReadPressureValueClick();
      WaitForJobs();
      save(w, QStringLiteral("r1_reading_%1").arg(size.width()));
    }
    w.resize(1366, 768);
    QTabWidget* dev = w.tabEntwicklung->ui.PageControlEntwicklung;
    // A caption that matches no tab leaves the current page in place without any message.
    auto showDevPage = [dev](const QString& caption) {
      for (int i = 0; i < dev->count(); ++i)
        if (dev->tabText(i) == caption) dev->setCurrentIndex(i);
    };
    w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
    showDevPage(QStringLiteral("Diverses"));
    WaitForJobs();
    auto& du = w.TabSheetDiverses->ui();
    du.edIdentifier->setText(QStringLiteral("123"));
    for (QLineEdit* e :
         {du.edByte0, du.edByte1, du.edByte2, du.edByte3, du.edByte4, du.edByte5, du.edByte6, du.edByte7})
      e->setText(QStringLiteral("0"));
    w.TabSheetDiverses->ButtonCANSendClick();
    WaitForJobs();
    save(w, QStringLiteral("r2_diverses"));

    showDevPage(QStringLiteral("Schreiber"));
    DevSchreiberPage& rec = *w.TabSheetSchreiber;
    const QDateTime start = QDateTime::currentDateTime();
    // 351 samples 100 ms apart on a made-up clock cover 35 s without waiting for it. The pressure
    // swings between -0.4 and 3.8 bar.
    for (int i = 0; i <= 350; ++i) {
      // Captured by value, because the page still holds the function when this iteration is over.
      rec.SetClock([start, i] { return start.addMSecs(i * 100); });
      OnSim([&] { node->setAppliedPressureBar(1.7 + 2.1 * std::sin(i / 40.0)); });
      rec.TimerSchreiberTimer();
      WaitForJobs();
    }
    save(w, QStringLiteral("r3_recorder_chart"));
    rec.ui().PageControlSchreiber->setCurrentIndex(1);
    save(w, QStringLiteral("r4_recorder_table"));
    rec.ui().PageControlSchreiber->setCurrentIndex(0);
    rec.ui().CheckBoxAufzeichnen->setChecked(true);
    rec.CheckBoxAufzeichnenClick();
    // Recording is still on here, so the picture shows the recorder without a node.
    w.btnNodeDisconnectClick();
    save(w, QStringLiteral("r5_recorder_disconnected"));
    rec.ui().CheckBoxAufzeichnen->setChecked(false);
    rec.CheckBoxAufzeichnenClick();

    TFormSettings settings(mPrompter);
    settings.ShowChannelContext(QStringLiteral("sim"), QStringLiteral("sim"));
    save(settings, QStringLiteral("r6_settings_override"));
    TFormSettings changed(mPrompter);
    changed.ShowChannelContext({}, QStringLiteral("sim"));
    changed.ui.cbChannel->setCurrentText(QStringLiteral("socketcan:can1"));
    save(changed, QStringLiteral("r7_settings_changed"));
    w.hide();
    // Destroys the window so that the next pass opens one under the other language. The references
    // into it must not be used after this.
    mWindow.reset();
  }
}
