// Intel-HEX reading: throughput on HEX text and the memory a file with far records costs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "firmware/HexFile.h"
#include "firmware/ProgramMemory.h"

namespace {

void AppendRecord(QByteArray& out, uint8_t type, uint16_t offset, const uint8_t* data, int n) {
  char buf[16];
  uint8_t sum = uint8_t(n + (offset >> 8) + offset + type);
  std::snprintf(buf, sizeof buf, ":%02X%04X%02X", n, offset, type);
  out += buf;
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", data[i]);
    out += buf;
    sum += data[i];
  }
  std::snprintf(buf, sizeof buf, "%02X\r\n", uint8_t(-sum));
  out += buf;
}

void AppendExtLin(QByteArray& out, uint16_t upper) {
  const uint8_t d[2] = {uint8_t(upper >> 8), uint8_t(upper)};
  AppendRecord(out, rtExtLinAdr, 0, d, 2);
}

// pBytes of program data in 16-byte records from address 0 on (with extended linear address
// records every 64 KB), the way a compiler writes a firmware file.
QByteArray ProgramHex(int pBytes, bool pFarRecords) {
  QByteArray out;
  uint8_t d[16];
  for (int a = 0; a < pBytes; a += 16) {
    if ((a & 0xFFFF) == 0) AppendExtLin(out, uint16_t(a >> 16));
    for (int i = 0; i < 16; ++i) d[i] = uint8_t(a * 7 + i);
    AppendRecord(out, rtDataRecord, uint16_t(a), d, 16);
  }
  if (pFarRecords) {
    AppendExtLin(out, 0x0030);  // configuration memory
    AppendRecord(out, rtDataRecord, 0, d, 14);
    AppendExtLin(out, 0x00F0);  // data EEPROM
    for (int a = 0; a < 256; a += 16) AppendRecord(out, rtDataRecord, uint16_t(a), d, 16);
  }
  out += ":00000001FF\r\n";
  return out;
}

void BM_ReadHexText(benchmark::State& state) {
  const QByteArray text = ProgramHex(int(state.range(0)), true);
  for (auto _ : state) {
    tHexFile image = ReadHexText(text);
    benchmark::DoNotOptimize(image);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ReadHexText)->Arg(32 * 1024)->Arg(1024 * 1024);

// The whole load operation from disk: read, validate and take over 32 KB (the listing is built only
// for a page that shows it).
void BM_LoadHexFile(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fw.hex"));
  const QByteArray text = ProgramHex(32 * 1024, true);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
    state.SkipWithError("cannot write the HEX file");
    return;
  }
  f.close();
  tProgramMemory mem;
  for (auto _ : state) {
    tHexLoadResult r = mem.LoadHexFile(path);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_LoadHexFile)->Unit(benchmark::kMillisecond);

// Memory beyond the 32 KB program data that an image with records at 0x000000, 0x300000 and
// 0xF00000 holds: the image's own account and, with glibc, the heap actually in use.
void BM_FarRecordsFootprint(benchmark::State& state) {
  const QByteArray text = ProgramHex(32 * 1024, true);
  std::size_t footprint = 0;
  long long heap = -1;
  for (auto _ : state) {
#if defined(__GLIBC__)
    const auto before = mallinfo2().uordblks;
#endif
    tHexFile image = ReadHexText(text);
#if defined(__GLIBC__)
    heap = static_cast<long long>(mallinfo2().uordblks) - static_cast<long long>(before);
#endif
    footprint = image.footprint();
    if (image.size() != 0xF00100) state.SkipWithError("unexpected image size");
    benchmark::DoNotOptimize(image);
  }
  state.counters["extra_bytes"] = double(footprint) - 32 * 1024;
  if (heap >= 0) state.counters["heap_extra_bytes"] = double(heap) - 32 * 1024;
}
BENCHMARK(BM_FarRecordsFootprint);

// The whole command-line program on a 50 MB HEX file (about 18 MB of data with extended linear
// address records, and the far records): `sendaro-cli hex FILE --bin OUT`, start-up included, as one
// process. Targets: 200 MB/s or more, and a peak memory within 1 MB of the same command on a file of a
// 32 KB image. The 50 MB file is written to the temporary folder (sendaro-bench-50mb.hex) and kept, so
// that the command can be timed from outside as well.
struct ChildRun {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

// Runs the command under /usr/bin/time, which reports the command's own peak memory: a child spawned
// from this (large) process would carry this process's peak in its own accounting.
ChildRun RunChild(const QStringList& command) {
  QTemporaryDir dir;
  const QString report = dir.filePath(QStringLiteral("peak"));
  const QStringList args = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"),
                                       QStringLiteral("%M"), QStringLiteral("-o"), report} +
                           command;
  std::vector<QByteArray> bytes;
  for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QFile peak(report);
  if (peak.open(QIODevice::ReadOnly)) run.peakKb = peak.readAll().trimmed().toLong();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

QString WriteHexFile(const QString& name, const QByteArray& text) {
  const QString path = QDir(QDir::tempPath()).filePath(name);
  QFile f(path);
  if (f.size() == text.size()) return path;  // written by an earlier run
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return {};
  return path;
}

void BM_HexCommand50MB(benchmark::State& state) {
  const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/sendaro-cli");
  const QString big = WriteHexFile(QStringLiteral("sendaro-bench-50mb.hex"), ProgramHex(18'600'000, true));
  const QString small = WriteHexFile(QStringLiteral("sendaro-bench-32kb.hex"), ProgramHex(32 * 1024, true));
  if (big.isEmpty() || small.isEmpty()) {
    state.SkipWithError("cannot write the HEX files");
    return;
  }
  QTemporaryDir out;
  const QString bin = out.filePath(QStringLiteral("fw.bin"));
  const qint64 size = QFile(big).size();
  double seconds = 0;
  long peak = 0, smallPeak = 0;
  for (auto _ : state) {
    const ChildRun run = RunChild({cli, QStringLiteral("hex"), big, QStringLiteral("--bin"), bin});
    if (run.status != 0) {
      state.SkipWithError("sendaro-cli hex failed (or /usr/bin/time is missing)");
      return;
    }
    seconds += run.seconds;
    peak = std::max(peak, run.peakKb);
    smallPeak = std::max(smallPeak,
                         RunChild({cli, QStringLiteral("hex"), small, QStringLiteral("--bin"), bin}).peakKb);
  }
  state.counters["MB_per_s"] = double(size) * double(state.iterations()) / seconds / 1e6;
  state.counters["peak_kb"] = double(peak);
  state.counters["peak_kb_32k_image"] = double(smallPeak);
  state.counters["extra_peak_kb"] = double(peak - smallPeak);
}
BENCHMARK(BM_HexCommand50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
