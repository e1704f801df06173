// The object-dictionary scan of the whole range 0x1000..0xFFFF (61440 indices, each read at subindex 0,
// plus the sub-entries of the records) against a TX-B of the in-process simulation.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "canopen/ODScanner.h"
#include "common/ScriptedPrompter.h"
#include "device/tCANopenDMU.h"
#include "sim/Simulation.h"

namespace {

// Target: at most 3 s for the full range (a 1 Mbit/s bus needs 13.6 s for its 61440 exchanges).
void BM_ODScanFullRange(benchmark::State& state) {
  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(QStringLiteral("sim:1=TXB"));
  tCANopenPEAK adapter;
  adapter.Init(3, 0, 0, 0);
  tCANopenDMU dmu;
  dmu.mNodeID = 1;
  ScriptedPrompter prompter;
  qsizetype entries = 0, answered = 0;
  for (auto _ : state) {
    ODScanner scanner(dmu, prompter);
    const auto found = scanner.Scan({{0x1000, 0xFFFF}});
    entries = found.size();
    answered = std::count_if(found.begin(), found.end(), [](const ODScanEntry& e) { return e.answered(); });
  }
  state.counters["entries"] = double(entries);
  state.counters["answered"] = double(answered);
  adapter.Close();
  sim::Simulation::instance().clear();
}
BENCHMARK(BM_ODScanFullRange)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
