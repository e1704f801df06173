// Intel-HEX reading: throughput on HEX text and the memory a file with far records costs.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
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

// The whole load operation from disk: read, validate, take over 32 KB and build the listing.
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

}  // namespace
