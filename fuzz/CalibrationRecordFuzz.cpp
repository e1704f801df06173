// libFuzzer target for the reader of factory calibration record files: any input is a record file's
// contents, read from memory (the file layer only hands the bytes over). Listing every run (numbers, dates,
// state, new registers) and reading its old registers must never crash, and a register value that is
// accepted must be a number the register can hold as read (finite floats).
#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calibration/CalibrationRecordFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tCalibrationRecordFile record = tCalibrationRecordFile::FromData(
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  const int n = record.SectionCount();
  // The runs are numbered sections above 0, ascending and each once.
  const QList<int> runs = record.Runs();
  for (qsizetype i = 0; i < runs.size(); ++i)
    if (runs[i] <= 0 || (i > 0 && runs[i] <= runs[i - 1])) std::abort();
  for (int run : runs) (void)record.Run(run);
  for (int s = 0; s <= n + 1; ++s) {
    (void)record.Date(s);
    int32_t zs = 0, fs = 0;
    float ka = 0, kb = 0;
    QString bad;
    (void)record.OldIntegers(s, zs, fs, bad);
    if (record.OldFloats(s, ka, kb, bad) && (!std::isfinite(ka) || !std::isfinite(kb))) std::abort();
  }
  // The name of a record file never leaves its folder.
  const QString name = tCalibrationRecordFile::FileName(
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size < 16 ? size : 16)),
      QStringLiteral("14-37"));
  if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) std::abort();
  return 0;
}
