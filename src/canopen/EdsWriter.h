#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct ODScanEntry;

// An electronic data sheet (CiA 306, EDS version 4.0) made from an object-dictionary scan, for the
// engineer whose device's data sheet is lost. Only answered entries from 0x1000 on go in: an object whose
// subindex 0 answered is a VAR, or a RECORD when sub-entries answered too. Data types come from the size the
// answer indicated (1, 2, 3, 4 bytes: UNSIGNED8, 16, 24, 32; no size: UNSIGNED32), the value read is the
// DefaultValue, and every entry is "ro" (the scan never writes). Vendor, product code and revision come
// from the scanned 0x1018 (0 where it was not scanned), the product name from 0x1008.
class EdsWriter {
 public:
  struct Info {
    QString fileName;     // the file's own name, for [FileInfo] (Write: the path's name when empty)
    QDateTime created;    // CreationDate and CreationTime (now when not valid)
    uint8_t nodeId = 0;   // the node scanned, for the comment
    int bitRateKbit = 0;  // the bit rate of the scan (0 unknown): its BaudRate_ key is 1
    // The vendor's name for a vendor ID; empty or unset gives "Vendor 0x000002E5".
    std::function<QString(uint32_t vendorId)> vendorName;
  };

  // The data sheet's lines (without line ends).
  static QStringList Lines(const QList<ODScanEntry>& pEntries, const Info& pInfo);
  // Writes the lines with CR LF atomically; false with pError when it cannot.
  static bool Write(const QString& pPath, const QList<ODScanEntry>& pEntries, const Info& pInfo,
                    QString* pError = nullptr);

  // The CiA 301 data type of an answer of pSize bytes (0: no size indicated).
  static uint16_t DataTypeOfSize(uint8_t pSize);
  // The name of an object: its standard name for the known communication objects, else "Object 2310".
  static QString ObjectName(uint16_t pIndex);
  // The name of a sub-entry: its standard name where known, else "Sub-index 3".
  static QString SubName(uint16_t pIndex, uint8_t pSubindex);

  // The bit rates a device file names (kbit/s).
  static constexpr int cBitRates[] = {10, 20, 50, 125, 250, 500, 800, 1000};
  // The end of [DeviceInfo] (bit rates, boot-up, PDO counts of the objects present) and [DummyUsage].
  static QStringList DeviceInfoTail(int pBitRateKbit, const QList<uint16_t>& pIndices);
  // [MandatoryObjects], [OptionalObjects] and [ManufacturerObjects] of the objects present, in order.
  static QStringList ObjectLists(const QList<uint16_t>& pIndices);
};
