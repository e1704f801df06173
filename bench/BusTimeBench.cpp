// The procedures on the timed simulated bus (each frame takes its real time at the bit rate): the
// firmware update of a 32 KB image, the full device search (nodes 1..127) and the full
// object-dictionary scan (0x1000..0xFFFF of a TX-B), at 1 Mbit/s, 250 kbit/s and 125 kbit/s.
//
// Counters: wall_s (the run), bus_s (time the bus carried frames), waits_s (waits the protocol itself
// demands: fixed delays and time-outs for answers that do not come) and ratio = (wall - waits) / bus,
// the time the program adds beyond the bus and the protocol. Goal: ratio <= 1.02.
// scripts/bus-time-table.sh turns the results into the README table.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "can/tCanBus.h"
#include "canopen/ODScanner.h"
#include "common/ScriptedPrompter.h"
#include "common/Utils.h"
#include "device/BusScanner.h"
#include "device/tCANopenDMU.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/ProgramMemory.h"
#include "sim/Simulation.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Opens the process driver on the timed simulated bus; every device runs at the bit rate.
bool OpenTimedBus(benchmark::State& state, uint8_t bitRateIndex, const QStringList& devices) {
  SetDelayScale(1.0);
  sim::Simulation::instance().clear();
  QStringList list{QStringLiteral("timed")};
  for (const QString& d : devices) list << d + QStringLiteral(",bitrate=%1").arg(bitRateIndex);
  PcanDriver::process().setChannel(QStringLiteral("sim:") + list.join(QLatin1Char(';')));
  tCANopenPEAK adapter;
  if (adapter.Init(bitRateIndex, 0, 0, 0) != 0) {
    state.SkipWithError("the simulated bus did not open");
    return false;
  }
  return true;
}

void CloseBus() {
  tCANopenPEAK adapter;
  adapter.Close();
  sim::Simulation::instance().clear();
}

// Measures one run of the procedure and sets the counters.
template <typename Run>
void Measure(benchmark::State& state, Run run) {
  sim::SimBusTiming& timing = sim::Simulation::instance().bus().timing();
  double wall = 0, bus = 0, waits = 0;
  for (auto _ : state) {
    timing.resetCounters();
    const auto unanswered = tCanBus::process().unansweredWaitTime();
    const double delayed = DelayedMilliseconds();
    const auto start = clock_type::now();
    if (!run()) {
      state.SkipWithError("the procedure failed");
      return;
    }
    wall += std::chrono::duration<double>(clock_type::now() - start).count();
    bus += std::chrono::duration<double>(timing.busyTime()).count();
    waits += std::chrono::duration<double>(tCanBus::process().unansweredWaitTime() - unanswered).count() +
             (DelayedMilliseconds() - delayed) / 1000.0;
  }
  const double n = double(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["bus_s"] = bus / n;
  state.counters["waits_s"] = waits / n;
  state.counters["ratio"] = bus > 0 ? (wall - waits) / bus : 0.0;
}

void BM_BusTimeFirmwareUpdate(benchmark::State& state) {
  const auto rate = uint8_t(state.range(0));
  if (!OpenTimedBus(state, rate, {QStringLiteral("1=TXB")})) return;
  std::array<uint8_t, 0x8000> bytes;
  for (uint32_t a = 0; a < bytes.size(); ++a) bytes[a] = uint8_t(a * 31 + 7);
  bytes[0] = tFirmwareUpdate::cValidMark;
  tHexFile file;
  file.write(0, bytes.data(), bytes.size());
  Measure(state, [&] {
    tCANopenDMU dmu;
    dmu.mNodeID = 1;
    dmu.mTimeout = 150;
    dmu.mBitrate = rate;
    tProgramMemory memory;
    memory.TakeImage(file);
    ScriptedPrompter prompter;
    tFirmwareUpdate update(dmu, memory, prompter, tBootloaderOutput{});
    return update.btnProgrammierenClick() == tFlowResult::Done;
  });
  CloseBus();
}
BENCHMARK(BM_BusTimeFirmwareUpdate)
    ->Arg(0)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_BusTimeDeviceSearch(benchmark::State& state) {
  const auto rate = uint8_t(state.range(0));
  if (!OpenTimedBus(state, rate,
                    {QStringLiteral("1=TXB"), QStringLiteral("2=TXA,rev=02.00"), QStringLiteral("3=M7X"),
                     QStringLiteral("4=TXAV1"), QStringLiteral("5=5100"), QStringLiteral("6=6400"),
                     QStringLiteral("7=FOREIGN")}))
    return;
  Measure(state, [&] {
    tCANopenDMU dmu;
    dmu.mTimeout = 150;
    dmu.mBitrate = rate;
    ScriptedPrompter prompter;
    BusScanner scanner(dmu, prompter);
    scanner.setRange(1, 127);
    scanner.setTimeout(100);
    return scanner.Scan().size() == 7;
  });
  CloseBus();
}
BENCHMARK(BM_BusTimeDeviceSearch)
    ->Arg(0)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_BusTimeOdScan(benchmark::State& state) {
  const auto rate = uint8_t(state.range(0));
  if (!OpenTimedBus(state, rate, {QStringLiteral("1=TXB")})) return;
  Measure(state, [&] {
    tCANopenDMU dmu;
    dmu.mNodeID = 1;
    dmu.mTimeout = 150;
    dmu.mBitrate = rate;
    ScriptedPrompter prompter;
    ODScanner scanner(dmu, prompter);
    const auto entries = scanner.Scan({{0x1000, 0xFFFF}});
    return std::all_of(entries.begin(), entries.end(), [](const ODScanEntry& e) { return e.result <= 1; });
  });
  CloseBus();
}
BENCHMARK(BM_BusTimeOdScan)->Arg(0)->Arg(3)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
