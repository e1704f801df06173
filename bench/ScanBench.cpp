// Device search against the in-process simulation: the fast scan of an empty range and of a bus with
// transmitters, at the search's default time-out of 100 ms.

#include <benchmark/benchmark.h>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "common/ScriptedPrompter.h"
#include "device/BusScanner.h"
#include "device/tCANopenDMU.h"
#include "sim/Simulation.h"

namespace {

// Opens the process driver on the simulation with the given devices (an empty list: no device).
void OpenSimulation(const QString& devices) {
  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(QStringLiteral("sim:") +
                                   (devices.isEmpty() ? QStringLiteral("126=FOREIGN") : devices));
  tCANopenPEAK adapter;
  adapter.Init(3, 0, 0, 0);
  if (devices.isEmpty()) sim::Simulation::instance().clear();
}

void CloseSimulation() {
  tCANopenPEAK adapter;
  adapter.Close();
  sim::Simulation::instance().clear();
}

void RunScan(benchmark::State& state, const QString& devices) {
  OpenSimulation(devices);
  tCANopenDMU dmu;
  ScriptedPrompter prompter;
  size_t rows = 0;
  for (auto _ : state) {
    BusScanner scanner(dmu, prompter);
    scanner.setRange(1, 127);
    scanner.setTimeout(100);
    rows = size_t(scanner.Scan().size());
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
  state.counters["messages"] = double(prompter.mShown.size());
  CloseSimulation();
}

// Target: at most 0.3 s for 127 absent nodes.
void BM_FastScanEmptyRange(benchmark::State& state) {
  RunScan(state, QString());
}
BENCHMARK(BM_FastScanEmptyRange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FastScanSevenDevices(benchmark::State& state) {
  RunScan(state, QStringLiteral("1=TXB;2=TXA,rev=02.00;3=M7X;4=TXAV1;5=5100;6=6400;7=FOREIGN"));
}
BENCHMARK(BM_FastScanSevenDevices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
