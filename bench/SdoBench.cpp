// One SDO exchange of the device object against the in-process simulation, and the CPU that waiting
// for an absent node costs.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QTcpServer>
#include <chrono>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "device/tCANopenDMU.h"
#include "sim/Simulation.h"

namespace {

void OpenSimulation(const QString& devices) {
  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(QStringLiteral("sim:") + devices);
  tCANopenPEAK adapter;
  adapter.Init(3, 0, 0, 0);
}

void CloseSimulation() {
  tCANopenPEAK adapter;
  adapter.Close();
  sim::Simulation::instance().clear();
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Target: at most 20 µs per exchange.
void BM_SdoReadVendor(benchmark::State& state) {
  OpenSimulation(QStringLiteral("1=TXB"));
  tCANopenDMU dmu;
  dmu.mNodeID = 1;
  uint32_t data = 0, err = 0;
  int failures = 0;
  for (auto _ : state) {
    if (dmu.R_Object(0x1018, 1, data, err) != 0) ++failures;
    benchmark::DoNotOptimize(data);
  }
  state.counters["failures"] = failures;
  CloseSimulation();
}
BENCHMARK(BM_SdoReadVendor)->Unit(benchmark::kMicrosecond);

// Target: the CPU time while waiting for an absent node is at most 2 % of the wall time, on every
// path: the simulation and Qt's virtual bus (a Qt Serial Bus plugin, as real adapters are reached),
// each with the driver library's timed read and with the polling a library without it needs.
void BM_WaitForAbsentNode(benchmark::State& state) {
  const bool qtBus = state.range(0) == 1;
  const bool timedRead = state.range(1) == 1;
  sim::Simulation::instance().clear();
  if (qtBus) {
    // One free port for the whole run: the process keeps the virtual bus server it started first.
    static const quint16 port = [] {
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      return probe.serverPort();
    }();
    PcanDriver::process().setChannel(QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0").arg(port));
  } else {
    PcanDriver::process().setChannel(QStringLiteral("sim:1=TXB"));
  }
  tCANopenPEAK adapter;
  if (adapter.Init(3, 0, 0, 0) != 0) {
    state.SkipWithError("cannot open the channel");
    return;
  }
  PcanDriver::process().setUseTimedRead(timedRead);
  tCANopenDMU dmu;
  dmu.mNodeID = 99;
  dmu.mTimeout = 2000;
  uint32_t data = 0, err = 0;
  double cpu = 0, wall = 0;
  uint8_t rc = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    rc = dmu.R_Object(0x1018, 1, data, err);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu += ProcessCpuSeconds() - cpuStart;
  }
  PcanDriver::process().setUseTimedRead(true);
  state.SetLabel(QStringLiteral("%1, %2")
                     .arg(qtBus ? "virtualcan" : "sim", timedRead ? "timed read" : "polling")
                     .toStdString());
  state.counters["result"] = rc;
  state.counters["cpu_ms"] = cpu * 1000.0;
  state.counters["wall_ms"] = wall * 1000.0;
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
  adapter.Close();
  sim::Simulation::instance().clear();
}
BENCHMARK(BM_WaitForAbsentNode)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
