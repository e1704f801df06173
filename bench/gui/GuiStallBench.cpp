// How long the window's GUI thread stalls while device work runs: a 10 ms precise timer on the GUI
// thread records the longest gap between two of its ticks while each job runs, on the in-process
// simulation, on Qt's virtual bus (devices served by sendaro-cli sim serve in another process) and on
// the timed simulation at 125 kbit/s (its devices run at that rate too). Prints one Markdown table row
// per case (target: at most 50 ms); a case whose job failed, or did not end within its wait, prints a
// "failed" line with the reason instead of a row, and its job is cancelled before the window goes.
//
//   sendaro_gui_stall_bench [FILTER]     (QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "DevSchreiberPage.h"
#include "TMainWindowForm.h"
#include "TTabDeviceInformation.h"
#include "canopen/ODScanner.h"
#include "common/ScriptedPrompter.h"
#include "common/TResourceHandler.h"
#include "common/Utils.h"
#include "common/tPathes.h"
#include "dialogs/TFormSlaveSuchen.h"
#include "sim/Simulation.h"

namespace {

// The longest gap between two ticks of a 10 ms precise timer while running.
class StallMeter : public QObject {
 public:
  StallMeter() {
    mTimer.setTimerType(Qt::PreciseTimer);
    mTimer.setInterval(10);
    connect(&mTimer, &QTimer::timeout, this, [this] {
      const qint64 now = mClock.nsecsElapsed();
      if (mLast >= 0) mLongest = std::max(mLongest, now - mLast);
      mLast = now;
    });
  }
  void start() {
    mLongest = 0;
    mLast = -1;
    mClock.start();
    mTimer.start();
  }
  double stop() {
    mTimer.stop();
    return double(mLongest) / 1e6;
  }

 private:
  QTimer mTimer;
  QElapsedTimer mClock;
  qint64 mLast = -1;
  qint64 mLongest = 0;
};

// Runs the event loop until cond holds (true) or 120 s pass (false).
bool RunUntil(const std::function<bool()>& cond) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return cond();
}

// A case's job did not do what it was run for: the reason is printed instead of a row.
struct CaseFailed {
  QString reason;
};

// Waits for the window's jobs to end; a job still running after the wait fails the case.
void AwaitJobs(TMainWindowForm& w, const char* what) {
  if (!RunUntil([&] { return !w.jobs().active(); }))
    throw CaseFailed{QStringLiteral("%1 did not end within 120 s").arg(QLatin1String(what))};
}

void Require(bool ok, const QString& reason) {
  if (!ok) throw CaseFailed{reason};
}

void RunFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

QString FreeVirtualChannel() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0").arg(probe.serverPort());
}

struct Bus {
  QString name;
  QString channel;
  int bitrateIndex = 3;
  std::unique_ptr<QProcess> server;
};

// The device list with every node at bit-rate index `index` (a node's own rate unless given is 250 kbit/s).
QString AtBitRate(const QString& devices, int index) {
  QStringList nodes = devices.split(u';');
  for (QString& node : nodes)
    if (!node.isEmpty() && node.at(0).isDigit()) node += QStringLiteral(",bitrate=%1").arg(index);
  return nodes.join(u';');
}

// The devices of a case on the kind of bus given ("sim", "virtualcan", "timed").
std::unique_ptr<Bus> OpenBusKind(const QString& kind, const QString& devices) {
  auto bus = std::make_unique<Bus>();
  bus->name = kind;
  sim::Simulation::instance().clear();
  if (kind == QLatin1String("sim")) {
    bus->channel = QStringLiteral("sim:") + devices;
  } else if (kind == QLatin1String("timed")) {
    bus->bitrateIndex = 4;  // 125 kbit/s, the devices' rate as well
    bus->channel = QStringLiteral("sim:timed;") + AtBitRate(devices, bus->bitrateIndex);
  } else {
    bus->channel = FreeVirtualChannel();
    bus->server = std::make_unique<QProcess>();
    bus->server->start(QCoreApplication::applicationDirPath() + QStringLiteral("/sendaro-cli"),
                       {"sim", "serve", "--channel", bus->channel, "--devices", devices});
    bus->server->waitForStarted();
    QString log;
    for (int i = 0; i < 100 && !log.contains(QLatin1String("serving")); ++i) {
      bus->server->waitForReadyRead(100);
      log += QString::fromLocal8Bit(bus->server->readAllStandardError());
    }
  }
  return bus;
}

struct Case {
  const char* name;
  QString devices;
  // Runs the job on the window (the adapter is open); returns when it has ended, throws CaseFailed when it
  // failed or did not end.
  std::function<void(TMainWindowForm&, Bus&)> run;
};

// Makes a simulated node silent, in this process or in the serving one.
void Silence(Bus& bus, int node) {
  if (bus.server) {
    bus.server->write(QStringLiteral("fault %1 silent\n").arg(node).toLatin1());
    bus.server->waitForBytesWritten(1000);
    RunFor(200);
    return;
  }
  std::lock_guard lock(sim::Simulation::instance().bus().mutex());
  sim::Simulation::instance().node(uint8_t(node))->faults().silent = true;
}

void Connect(TMainWindowForm& w, int node) {
  w.ui.SpinEditNodeID->setValue(node);
  w.btnNodeConnectClick();
  AwaitJobs(w, "connect");
  Require(w.ui.btnNodeDisconnect->isEnabled(), QStringLiteral("node %1 not connected").arg(node));
}

// Searches the bus; the number of nodes found must lie in [least, most].
void Search(TMainWindowForm& w, int least, int most) {
  TFormSlaveSuchen dialog(w.prompter(), w.jobs(), &w);
  bool ended = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.SpeedButtonStartSearchClick();
    ended = RunUntil([&] { return !w.jobs().active(); });
    if (!ended) {
      w.jobs().cancelAll();
      RunUntil([&] { return !w.jobs().active(); });
    }
    dialog.SpeedButtonExitClick();
  });
  dialog.SearchDevice(*w.mDMU);
  Require(ended, QStringLiteral("search did not end within 120 s"));
  const int found = dialog.DeviceCount();
  Require(found >= least && found <= most, QStringLiteral("search found %1 nodes").arg(found));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  Pathes.SetAppFolder(TResourceHandler::tableText(9999));
  ResourceHandler.mLanguageId = 1;

  const QList<Case> cases = {
      {"connect", QStringLiteral("1=TXB"), [](TMainWindowForm& w, Bus&) { Connect(w, 1); }},
      {"search 1..127, empty bus", QStringLiteral("7=FOREIGN,silent"),
       [](TMainWindowForm& w, Bus&) { Search(w, 0, 0); }},
      {"search 1..127, demo bus",
       QStringLiteral("1=TXB;2=TXA,rev=02.00;3=M7X;4=TXAV1;5=5100;6=6400;7=FOREIGN"),
       [](TMainWindowForm& w, Bus&) { Search(w, 6, 7); }},
      {"search 1..127, babbling node", QStringLiteral("1=TXB;9=TXB,babble"),
       [](TMainWindowForm& w, Bus&) { Search(w, 1, 2); }},
      {"cyclic reading 100 ms, node silent", QStringLiteral("1=TXB"),
       [](TMainWindowForm& w, Bus& bus) {
         Connect(w, 1);
         Silence(bus, 1);
         w.TimerCyclicPressureValue.setInterval(100);
         w.tabDeviceInformation->ui.CheckBoxCyclicPressureValue->setChecked(true);
         RunFor(2000);
         w.tabDeviceInformation->ui.CheckBoxCyclicPressureValue->setChecked(false);
         AwaitJobs(w, "cyclic reading");
       }},
      {"recorder 100 ms, late=300", QStringLiteral("1=TXB,late=300"),
       [](TMainWindowForm& w, Bus&) {
         w.mDMU->mTimeout = 500;
         Connect(w, 1);
         // The recorder's page reads at its timer's ticks: it is made first, as when the user opens it.
         w.TabSheetSchreiber.get();
         w.TimerSchreiber.setInterval(100);
         w.TimerSchreiber.start();
         RunFor(2000);
         w.TimerSchreiber.stop();
         AwaitJobs(w, "recorder");
         Require(w.TabSheetSchreiber && w.TabSheetSchreiber->Series1()->count() > 0,
                 QStringLiteral("recorder read no value"));
       }},
      {"OD scan 0x1000..0xFFFF", QStringLiteral("1=TXB"),
       [](TMainWindowForm& w, Bus&) {
         Connect(w, 1);
         w.mDMU->mTimeout = 20;
         auto entries = std::make_shared<qsizetype>(0);
         w.jobs().post(&w, [&w, entries] {
           ScriptedPrompter quiet;
           ODScanner scanner(*w.mDMU, quiet);
           *entries = scanner.Scan({{0x1000, 0xFFFF}}).size();
         });
         AwaitJobs(w, "OD scan");
         Require(*entries > 0, QStringLiteral("OD scan read no object"));
       }},
  };

  std::printf("| job | bus | longest GUI stall (ms) | job time (s) |\n|---|---|---:|---:|\n");
  for (const Case& c : cases) {
    for (const char* kind : {"sim", "virtualcan", "timed"}) {
      const QString label = QStringLiteral("%1 / %2").arg(QLatin1String(c.name), QLatin1String(kind));
      if (!filter.isEmpty() && !label.contains(filter)) continue;
      auto bus = OpenBusKind(QLatin1String(kind), c.devices);
      ScriptedPrompter prompter;
      prompter.mAnswers = {IPrompter::Yes};
      TMainWindowForm w(prompter, bus->channel);
      w.ui.cbBaudrate->setCurrentIndex(bus->bitrateIndex);
      w.btnCAN_InitClick();
      RunUntil([&] { return !w.jobs().active(); });
      StallMeter meter;
      QElapsedTimer took;
      took.start();
      meter.start();
      QString failure;
      if (!w.ui.btnCAN_Close->isEnabled()) {
        failure = QStringLiteral("CAN Init failed");
      } else {
        try {
          c.run(w, *bus);
        } catch (const CaseFailed& e) {
          failure = e.reason;
        }
      }
      const double stall = meter.stop();
      if (failure.isEmpty())
        std::printf("| %s | %s | %.1f | %.2f |\n", c.name, kind, stall, double(took.elapsed()) / 1000.0);
      else
        std::printf("failed: %s / %s: %s\n", c.name, kind, failure.toLocal8Bit().constData());
      std::fflush(stdout);
      // A job left running is cancelled before the window goes; the adapter is closed after it.
      w.jobs().cancelAll();
      RunUntil([&] { return !w.jobs().active(); });
      w.btnCAN_CloseClick();
      RunUntil([&] { return !w.jobs().active(); });
      if (bus->server) {
        bus->server->write("quit\n");
        if (!bus->server->waitForFinished(3000)) bus->server->kill();
      }
    }
  }
  return 0;
}
