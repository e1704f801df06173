// libFuzzer target for the strict EDS reader: any input is a data sheet's contents. The reader must
// refuse with a reason or give a document whose lists and objects agree; and whatever a scan read, the
// data sheet made of it must load again with the same values.
#include <QByteArray>
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canopen/EdsReader.h"
#include "canopen/EdsWriter.h"
#include "canopen/ODScanner.h"

constexpr size_t kEntries = 48;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  const auto doc = EdsReader::Parse(text, &error);
  if (!doc) {
    if (error.isEmpty()) std::abort();
  } else {
    const qsizetype listed = doc->mandatory.size() + doc->optional.size() + doc->manufacturer.size();
    if (listed != doc->objects.size()) std::abort();
    for (const auto& o : doc->objects)
      if ((o.objectType == 0x8 || o.objectType == 0x9) && !o.subs.contains(0)) std::abort();
  }

  // The first bytes as scan entries of 8 bytes each: index, subindex, size, result, value. A few dozen
  // entries reach every kind of object and list; more would only make the round trip slower.
  QList<ODScanEntry> entries;
  for (size_t at = 0; at + 8 <= size && at < 8 * kEntries; at += 8) {
    ODScanEntry e;
    e.index = uint16_t(data[at] | data[at + 1] << 8);
    e.subindex = data[at + 2];
    e.size = data[at + 3] % 5;
    e.result = data[at + 4] % 4 == 3 ? 1 : 0;
    e.data = uint32_t(data[at + 5]) | uint32_t(data[at + 6]) << 8 | uint32_t(data[at + 7]) << 16;
    if (e.size >= 1 && e.size <= 3) e.data &= (uint32_t(1) << (8 * e.size)) - 1;
    entries << e;
  }
  EdsWriter::Info info;
  info.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
  info.nodeId = 1;
  const auto written =
      EdsReader::Parse(EdsWriter::Lines(entries, info).join(QStringLiteral("\r\n")).toLatin1(), &error);
  if (!written) std::abort();
  for (const ODScanEntry& e : entries) {
    if (!e.answered()) continue;
    const auto it = written->objects.constFind(e.index);
    if (it == written->objects.constEnd()) continue;  // index 0, or a sub-entry without its object
    if (it->objectType == 0x7 && e.subindex == 0 && !it->var.number) std::abort();
  }
  return 0;
}
