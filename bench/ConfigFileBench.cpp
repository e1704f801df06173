// A TX-B's whole configuration saved, compared with a factory-fresh TX-B of the in-process simulation,
// written, stored, the node reset and every value read back: the program's time for the round trip, and
// the same on the timed simulated bus at 250 kbit/s, against the bus time of its frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "can/tCanBus.h"
#include "canopen/DcfReader.h"
#include "canopen/DcfWriter.h"
#include "common/ScriptedPrompter.h"
#include "common/Utils.h"
#include "device/TransmitterConfigLoader.h"
#include "device/TransmitterConfigReader.h"
#include "device/tCANopenDMU.h"
#include "sim/SimCanOpenNode.h"
#include "sim/Simulation.h"

namespace {

// Target: at most 0.2 s of program time for save + load + verify.
void BM_ConfigSaveLoadVerify(benchmark::State& state) {
  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(QStringLiteral("sim:1=TXB;2=TXB,serial=424242"));
  tCANopenPEAK adapter;
  adapter.Init(3, 0, 0, 0);
  tCANopenDMU dmu;
  ScriptedPrompter prompter;
  uint32_t err = 0;
  int written = 0;
  uint16_t heartbeat = 100;
  for (auto _ : state) {
    // A new value each round, so that every round writes, stores, resets and verifies.
    state.PauseTiming();
    dmu.Connect(1, err, prompter);
    uint32_t value = ++heartbeat;
    dmu.W_Object(0x1017, 0, value, err, 2);
    state.ResumeTiming();
    DcfDocument doc;
    TransmitterConfigReader(dmu).Read(doc, false, 250);
    const QByteArray file = DcfWriter::Lines(doc, {}).join(QStringLiteral("\r\n")).toLatin1();
    const auto back = DcfReader::Parse(file);
    dmu.Connect(2, err, prompter);
    TransmitterConfigLoader loader(dmu, prompter);
    if (!back || !loader.Prepare(*back, {}) || !loader.Apply()) state.SkipWithError("the round trip failed");
    written = loader.Differences();
  }
  state.counters["written"] = written;
  adapter.Close();
  sim::Simulation::instance().clear();
}
BENCHMARK(BM_ConfigSaveLoadVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same round trip on the timed bus at 250 kbit/s (every frame takes its real time). Counters: wall_s,
// bus_s (time the bus carried frames), waits_s (fixed delays and time-outs the protocol demands) and
// ratio = (wall - waits) / bus. Target: ratio <= 1.1.
void BM_BusTimeConfigSaveLoadVerify(benchmark::State& state) {
  const auto rate = uint8_t(state.range(0));  // 3: 250 kbit/s
  SetDelayScale(1.0);
  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(
      QStringLiteral("sim:timed;1=TXB,bitrate=%1;2=TXB,serial=424242,bitrate=%1").arg(rate));
  tCANopenPEAK adapter;
  if (adapter.Init(rate, 0, 0, 0) != 0) {
    state.SkipWithError("the simulated bus did not open");
    return;
  }
  sim::SimBusTiming& timing = sim::Simulation::instance().bus().timing();
  tCANopenDMU dmu;
  dmu.mTimeout = 150;
  dmu.mBitrate = rate;
  ScriptedPrompter prompter;
  uint32_t err = 0;
  uint16_t heartbeat = 100;
  double wall = 0, bus = 0, waits = 0;
  for (auto _ : state) {
    // A new value each round, so that every round writes, stores, resets and verifies.
    dmu.Connect(1, err, prompter);
    uint32_t value = ++heartbeat;
    dmu.W_Object(0x1017, 0, value, err, 2);
    timing.resetCounters();
    const auto unanswered = tCanBus::process().unansweredWaitTime();
    const double delayed = DelayedMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    DcfDocument doc;
    TransmitterConfigReader(dmu).Read(doc, false, 250);
    const QByteArray file = DcfWriter::Lines(doc, {}).join(QStringLiteral("\r\n")).toLatin1();
    const auto back = DcfReader::Parse(file);
    dmu.Connect(2, err, prompter);
    TransmitterConfigLoader loader(dmu, prompter);
    if (!back || !loader.Prepare(*back, {}) || !loader.Apply()) {
      state.SkipWithError("the round trip failed");
      break;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bus += std::chrono::duration<double>(timing.busyTime()).count();
    waits += std::chrono::duration<double>(tCanBus::process().unansweredWaitTime() - unanswered).count() +
             (DelayedMilliseconds() - delayed) / 1000.0;
  }
  const double n = std::max<double>(1, double(state.iterations()));
  state.counters["wall_s"] = wall / n;
  state.counters["bus_s"] = bus / n;
  state.counters["waits_s"] = waits / n;
  state.counters["ratio"] = bus > 0 ? (wall - waits) / bus : 0.0;
  adapter.Close();
  sim::Simulation::instance().clear();
}
BENCHMARK(BM_BusTimeConfigSaveLoadVerify)->Arg(3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);

}  // namespace
