#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// One entry of a device configuration file: a VAR, or one sub-entry of a RECORD or ARRAY.
struct DcfEntry {
  uint16_t index = 0;
  uint8_t subindex = 0;
  QString name;
  uint16_t dataType = 0x0007;                 // CiA 301 data type
  QString accessType = QStringLiteral("rw");  // ro, wo, rw, rwr, rww, const
  // The configured value as the file gives it (ParameterValue): a number, "$NODEID+0x180", a text for
  // the string types; empty when the file gives none.
  QString value;
  bool hasValue() const { return !value.isEmpty(); }
};

// A device configuration file (CiA 306): the identity of the device it was made from, the
// commissioning (node ID, bit rate, node name) and the configured entries, by index and subindex.
struct DcfDocument {
  QString vendorName;
  QString productName;
  uint32_t vendorId = 0;
  uint32_t productCode = 0;
  uint32_t revision = 0;
  uint32_t serialNumber = 0;
  uint8_t nodeId = 0;   // 1..127
  int bitRateKbit = 0;  // 10, 20, 50, 125, 250, 500, 800 or 1000
  QString nodeName;
  QList<DcfEntry> entries;  // ascending by index, then subindex

  const DcfEntry* find(uint16_t pIndex, uint8_t pSubindex) const {
    for (const DcfEntry& e : entries)
      if (e.index == pIndex && e.subindex == pSubindex) return &e;
    return nullptr;
  }
};
