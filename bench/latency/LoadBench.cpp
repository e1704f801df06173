// The bus under a loaded machine (run it with other programs keeping the processors busy, as
// bench/scripts/load-latency.sh does):
//
//   sendaro_load_bench delivery [CHANNEL] [COUNT]   request to answer at its waiter, COUNT SDO reads of
//                                                   node 1 (default sim:1=TXB, 2000): p50, p99, max in ms
//   sendaro_load_bench firmware RATE RUNS           RUNS firmware updates (the whole 32 KB program memory)
//                                                   on the timed simulated bus at bit-rate index RATE
//                                                   (3 = 250 kbit/s, 7 = 20 kbit/s): successes of RUNS
//
// The first line says how far the bus thread was raised (SENDARO_BUS_PRIORITY=normal leaves it).
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "can/tCanBus.h"
#include "can/tThreadPriority.h"
#include "common/ScriptedPrompter.h"
#include "common/Utils.h"
#include "device/tCANopenDMU.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/ProgramMemory.h"
#include "sim/Simulation.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Open(const QString& channel, uint8_t rate) {
  PcanDriver::process().setChannel(channel);
  tCANopenPEAK adapter;
  if (adapter.Init(rate, 0, 0, 0) != 0) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(channel));
    return false;
  }
  std::printf("bus thread: %s\n", tThreadPriority::Name(tCanBus::process().busThreadPriority()));
  return true;
}

void Close() {
  tCANopenPEAK adapter;
  adapter.Close();
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

int Delivery(const QString& channel, int count) {
  if (!Open(channel, 3)) return 1;
  tCANopenDMU dmu;
  dmu.mNodeID = 1;
  dmu.mTimeout = 1000;
  std::vector<double> ms;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t data = 0, err = 0;
    const auto start = Clock::now();
    const uint8_t rc = dmu.R_Object(0x1018, 1, data, err);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (rc != SDO_OK) ++failed;
    // A pause as between a job's steps: the bus thread goes back to its read and must be woken again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Close();
  std::printf(
      "delivery (request to answer at its waiter), %d reads: p50 %.2f ms, p99 %.2f ms, max %.2f ms, %d "
      "failed\n",
      count, Quantile(ms, 0.5), Quantile(ms, 0.99), *std::max_element(ms.begin(), ms.end()), failed);
  return failed == 0 ? 0 : 1;
}

int Firmware(uint8_t rate, int runs) {
  SetDelayScale(1.0);
  sim::Simulation::instance().clear();
  if (!Open(QStringLiteral("sim:timed;1=TXB,bitrate=%1").arg(rate), rate)) return 1;
  std::vector<uint8_t> bytes(tProgramMemory::cSize);
  for (uint32_t a = 0; a < bytes.size(); ++a) bytes[a] = uint8_t(a * 31 + 7);
  bytes[0] = tFirmwareUpdate::cValidMark;
  tHexFile file;
  file.write(0, bytes.data(), uint32_t(bytes.size()));
  int done = 0;
  for (int run = 1; run <= runs; ++run) {
    tCANopenDMU dmu;
    dmu.mNodeID = 1;
    dmu.mTimeout = 150;
    dmu.mBitrate = rate;
    tProgramMemory memory;
    memory.TakeImage(file);
    ScriptedPrompter prompter;
    QStringList lines;
    tBootloaderOutput output;
    output.memoLine = [&lines](const QString& text) { lines << text.trimmed(); };
    tFirmwareUpdate update(dmu, memory, prompter, output);
    const auto start = Clock::now();
    const bool ok = update.btnProgrammierenClick() == tFlowResult::Done;
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    done += ok;
    // A failed run names the step that failed: the memo's last lines.
    std::printf(
        "run %d: %s, %.1f s%s%s\n", run, ok ? "programmed" : "FAILED", s, ok ? "" : ": ",
        ok ? "" : qPrintable(lines.mid(std::max(0, int(lines.size()) - 3)).join(QStringLiteral(" / "))));
    std::fflush(stdout);
  }
  Close();
  std::printf("firmware update 32 KB at bit-rate index %d: %d of %d programmed\n", rate, done, runs);
  return done == runs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("delivery"))
    return Delivery(args.value(1, QStringLiteral("sim:1=TXB")),
                    args.value(2, QStringLiteral("2000")).toInt());
  if (args.value(0) == QLatin1String("firmware") && args.size() >= 3)
    return Firmware(uint8_t(args.value(1).toInt()), args.value(2).toInt());
  std::fprintf(stderr, "usage: sendaro_load_bench delivery [CHANNEL] [COUNT] | firmware RATE RUNS\n");
  return 2;
}
