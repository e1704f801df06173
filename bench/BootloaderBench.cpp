// The programming sequence against the in-process simulation: write and verify 0x0200..0x7FFF
// (2 x 4032 exchanges of one frame and one answer). Target: at most 0.2 s per run.
#include <benchmark/benchmark.h>

#include <array>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "common/Utils.h"
#include "firmware/ProgrammingSequence.h"
#include "sim/Simulation.h"

namespace {

// Setup runs once, ahead of the loop, so the timing covers only ButtonProgrammierenClick; each
// iteration programs the same image again.
void BM_ProgramAndVerify(benchmark::State& state) {
  SetDelayScale(0);
  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(QStringLiteral("sim:1=TXB,bootloader"));
  tCANopenPEAK adapter;
  if (adapter.Init(3, 0, 0, 0) != 0) {
    state.SkipWithError("the simulated bus did not open");
    return;
  }
  std::array<uint8_t, 0x8000> bytes;
  // The cast keeps the low byte: address 9 gives 286, stored as 30. The pattern repeats every 256
  // bytes.
  for (uint32_t a = 0; a < bytes.size(); ++a) bytes[a] = uint8_t(a * 31 + 7);
  bytes[0] = 0x1D;
  tHexFile file;
  file.write(0, bytes.data(), bytes.size());
  tProgramMemory memory;
  memory.TakeImage(file);

  tBootloaderProtocol protocol(adapter);
  tBootloaderOutput output;
  int position = 0;
  output.progress = [&](int, int, int pos) { position = pos; };
  tProgrammingSequence sequence(protocol, memory, output);
  for (auto _ : state) {
    if (sequence.ButtonProgrammierenClick() != tProgramResult::Ok) {
      // SkipWithError does not leave the loop by itself; break, unlike return, still reaches the
      // cleanup below.
      state.SkipWithError("programming failed");
      break;
    }
    benchmark::DoNotOptimize(position);
  }
  // A computed constant, not a measurement: 0x7E00 bytes at 8 per exchange make 4032, so the
  // counter shows 8066.
  state.counters["exchanges"] = benchmark::Counter(double(2 * 4032 + 2), benchmark::Counter::kDefaults);
  adapter.Close();
  sim::Simulation::instance().clear();
}
// CPU time covers all threads of the process, while wall time decides the iteration count.
BENCHMARK(BM_ProgramAndVerify)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
