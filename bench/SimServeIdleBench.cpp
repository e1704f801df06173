// The bus server of "sim serve" while nothing happens on the bus: it should cost no processor time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <chrono>

#include "sim/SimBusServer.h"
#include "sim/Simulation.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Target: an idle server (the demo bus, no traffic) uses at most 0.1 % of a core over 2 s.
void BM_SimServeIdle(benchmark::State& state) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const QString iface = QStringLiteral("tcp://127.0.0.1:%1/can0").arg(probe.serverPort());
  probe.close();
  sim::Simulation::instance().configure(QString());
  sim::SimBusServer server(QStringLiteral("virtualcan"), iface, 250000);
  if (!server.start()) {
    state.SkipWithError("cannot start the server");
    return;
  }
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = CpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu += CpuSeconds() - cpuStart;
  }
  state.counters["cpu_ms"] = cpu * 1000.0;
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
  sim::Simulation::instance().clear();
}
BENCHMARK(BM_SimServeIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
