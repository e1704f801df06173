// libFuzzer target for the strict reader of device configuration files: any input is a file's
// contents. The reader must refuse with a reason or give a document with a node ID of 1..127 and a
// known bit rate; and whatever configuration the bytes describe, the file written of it must load again
// with the same entries and values.
#include <QByteArray>
#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canopen/DcfReader.h"
#include "canopen/DcfWriter.h"

constexpr size_t kEntries = 48;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  const auto doc = DcfReader::Parse(text, &error);
  if (!doc) {
    if (error.isEmpty()) std::abort();
  } else {
    if (doc->nodeId < 1 || doc->nodeId > 127 || !DcfWriter::KnownBitRate(doc->bitRateKbit)) std::abort();
    for (const DcfEntry& e : doc->entries)
      if (e.value.size() > DcfReader::kMaxTextValue) std::abort();
  }

  // The first bytes as entries of 8 bytes each: index, subindex, data type choice, value.
  static constexpr uint16_t kTypes[] = {0x0005, 0x0006, 0x0007, 0x0004, 0x0002, 0x0003};
  DcfDocument made;
  made.nodeId = uint8_t(1 + (size > 0 ? data[0] % 127 : 0));
  made.bitRateKbit = 250;
  made.vendorId = 0x2E5;
  for (size_t at = 0; at + 8 <= size && at < 8 * kEntries; at += 8) {
    DcfEntry e;
    e.index = uint16_t(0x1000 + ((data[at] | data[at + 1] << 8) % 0xF000));
    e.subindex = data[at + 2];
    e.dataType = kTypes[data[at + 3] % 6];
    const uint32_t raw = uint32_t(data[at + 4]) | uint32_t(data[at + 5]) << 8 | uint32_t(data[at + 6]) << 16 |
                         uint32_t(data[at + 7]) << 24;
    switch (e.dataType) {
      case 0x0005:
        e.value = QString::number(raw & 0xFF);
        break;
      case 0x0006:
        e.value = QString::number(raw & 0xFFFF);
        break;
      case 0x0002:
        e.value = QString::number(int8_t(raw));
        break;
      case 0x0003:
        e.value = QString::number(int16_t(raw));
        break;
      case 0x0004:
        e.value = QString::number(int32_t(raw));
        break;
      default:
        e.value = QString::number(raw);
    }
    if (made.find(e.index, e.subindex)) continue;
    made.entries << e;
  }
  DcfWriter::Info info;
  info.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
  const auto written =
      DcfReader::Parse(DcfWriter::Lines(made, info).join(QStringLiteral("\r\n")).toLatin1(), &error);
  if (!written) std::abort();
  for (const DcfEntry& e : made.entries) {
    const DcfEntry* back = written->find(e.index, e.subindex);
    if (!back || back->value != e.value || back->dataType != e.dataType) std::abort();
  }
  return 0;
}
