// A TX-B's whole configuration saved, compared with a factory-fresh TX-B of the in-process simulation,
// written, stored, the node reset and every value read back: the program's time for the round trip.

#include <benchmark/benchmark.h>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "canopen/DcfReader.h"
#include "canopen/DcfWriter.h"
#include "common/ScriptedPrompter.h"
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

}  // namespace
