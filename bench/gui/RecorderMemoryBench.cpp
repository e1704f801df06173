// The recorder's memory: records N samples (default 30000) of a simulated transmitter on the development
// page "Schreiber", one per 100 ms of its clock, as fast as the jobs run, and prints the heap in use and the
// resident size when the chart has reached its cap and at the end (target: at most 1 MB more).
//
//   sendaro_recorder_memory_bench [N]      (QT_QPA_PLATFORM=offscreen)

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <cstdio>

#include "DevSchreiberPage.h"
#include "SchreiberTableModel.h"
#include "TMainWindowForm.h"
#include "TTabEntwicklung.h"
#include "common/ScriptedPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tPathes.h"

namespace {

void RunUntilIdle(TMainWindowForm& w) {
  while (w.jobs().active()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Memory {
  double heapMB;
  double residentMB;
};

Memory Now() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  double resident = 0;
  if (statm.open(QIODevice::ReadOnly)) resident = statm.readAll().split(' ').value(1).toDouble() * 4096.0;
  const struct mallinfo2 info = mallinfo2();
  return {double(info.uordblks) / 1e6, resident / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int samples = argc > 1 ? std::atoi(argv[1]) : 30000;
  Pathes.SetAppFolder(TResourceHandler::tableText(9999));
  ResourceHandler.mLanguageId = 1;

  ScriptedPrompter prompter;
  TMainWindowForm w(prompter, QStringLiteral("sim:1=TXB"));
  w.btnCAN_InitClick();
  RunUntilIdle(w);
  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  RunUntilIdle(w);
  if (!w.ui.btnNodeDisconnect->isEnabled()) {
    std::fprintf(stderr, "node 1 not connected\n");
    return 1;
  }
  // The table in view, so that its drawing counts too.
  w.show();
  w.SetTabVisible(w.tabEntwicklung, true);
  w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
  w.tabEntwicklung->ui.PageControlEntwicklung->setCurrentWidget(w.TabSheetSchreiber);
  DevSchreiberPage& page = *w.TabSheetSchreiber;
  page.findChild<QTabWidget*>(QStringLiteral("PageControlSchreiber"))->setCurrentIndex(1);
  const QDateTime start = QDateTime::currentDateTime();
  qint64 tick = 0;
  page.SetClock([&] { return start.addMSecs(tick * 100); });

  Memory atCap{};
  QElapsedTimer took;
  took.start();
  for (tick = 0; tick < samples; ++tick) {
    page.TimerSchreiberTimer();
    RunUntilIdle(w);
    if (tick + 1 == DevSchreiberPage::kMaxChartPoints) atCap = Now();
  }
  QCoreApplication::processEvents();
  const Memory end = Now();
  std::printf("samples %d (table rows %lld) in %.1f s\n", samples,
              static_cast<long long>(page.Table().Count()), double(took.elapsed()) / 1000.0);
  std::printf("| | heap in use MB | resident MB |\n|---|---:|---:|\n");
  std::printf("| chart at its cap (%d samples) | %.2f | %.2f |\n", DevSchreiberPage::kMaxChartPoints,
              atCap.heapMB, atCap.residentMB);
  std::printf("| after %d samples | %.2f | %.2f |\n", samples, end.heapMB, end.residentMB);
  std::printf("| growth | %.2f | %.2f |\n", end.heapMB - atCap.heapMB, end.residentMB - atCap.residentMB);
  w.btnCAN_CloseClick();
  RunUntilIdle(w);
  return 0;
}
