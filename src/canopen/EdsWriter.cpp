/*
 * Turns the answers of an object dictionary scan into the lines of an electronic data sheet and
 * writes them to a file. Lines first sorts the answers with Found, and the PDO counts, the object
 * lists and the object sections all come from that one map, so they agree with each other. Names
 * come from CiaObjectNames, with a numbered text where it has none. The layout has to keep to the
 * rules of EdsReader, which refuses wrong counts and unknown keys. Write fills in a missing file
 * name and hands the lines to tTextFile.
 */
#include "canopen/EdsWriter.h"

#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include "canopen/CiaObjectNames.h"
#include "canopen/ODScanner.h"
#include "common/tTextFile.h"

namespace {

// Only the digits are raised to upper case, so the prefix stays "0x": 0x1a with 4 digits gives
// "0x001A".
QString Hex(uint32_t pValue, int pDigits) {
  return QStringLiteral("0x") + QStringLiteral("%1").arg(pValue, pDigits, 16, QLatin1Char('0')).toUpper();
}

QString Index4(uint16_t pIndex) {
  return QStringLiteral("%1").arg(pIndex, 4, 16, QLatin1Char('0')).toUpper();
}

// The answered entries by index and subindex (the first answer where a range was scanned twice).
using tFound = QMap<uint16_t, QMap<uint8_t, ODScanEntry>>;

tFound Found(const QList<ODScanEntry>& pEntries) {
  tFound found;
  for (const ODScanEntry& e : pEntries) {
    if (!e.answered() || e.index < 0x1000) continue;  // the data type area has no place in the lists
    // Depends on the order of pEntries: subindex 0 must come before the others of its index, or
    // they are dropped. It also ensures that each index in the result has a subindex 0. value() is
    // used here because operator[] would insert an empty object.
    if (e.subindex != 0 && !found.value(e.index).contains(0)) continue;  // a sub-entry needs its object
    auto& subs = found[e.index];
    if (!subs.contains(e.subindex)) subs.insert(e.subindex, e);
  }
  return found;
}

void AddVariable(QStringList& pLines, const QString& pName, const ODScanEntry& pEntry) {
  const uint16_t type = EdsWriter::DataTypeOfSize(pEntry.size);
  // Two hex digits for each byte; size 0 gets 8 to match the UNSIGNED32 that DataTypeOfSize picks
  // for it. Size 2 with data 0x12 gives DataType=0x0006 and DefaultValue=0x0012.
  const int digits = pEntry.size == 0 ? 8 : 2 * pEntry.size;
  pLines << QStringLiteral("ParameterName=") + pName << QStringLiteral("ObjectType=0x7")
         << QStringLiteral("DataType=") + Hex(type, 4) << QStringLiteral("AccessType=ro")
         << QStringLiteral("DefaultValue=") + Hex(pEntry.data, digits) << QStringLiteral("PDOMapping=0");
}

// An empty list is still written, with SupportedObjects=0; the reader insists on
// [MandatoryObjects] even when it has no entries.
void AddList(QStringList& pLines, const QString& pSection, const QList<uint16_t>& pIndices) {
  pLines << QStringLiteral("[%1]").arg(pSection)
         << QStringLiteral("SupportedObjects=%1").arg(pIndices.size());
  for (int i = 0; i < pIndices.size(); ++i)
    pLines << QStringLiteral("%1=%2").arg(i + 1).arg(Hex(pIndices[i], 4));
  pLines << QString();
}

// The value of an answered entry, 0 where it was not scanned.
uint32_t Value(const tFound& pFound, uint16_t pIndex, uint8_t pSubindex, bool* pPresent = nullptr) {
  const auto subs = pFound.value(pIndex);
  const bool present = subs.contains(pSubindex);
  // Tells a value of 0 that was read from an entry that was not scanned, as both return 0.
  if (pPresent) *pPresent = present;
  return present ? subs.value(pSubindex).data : 0;
}

// The value holds up to four characters, the first in the lowest byte: 0x31564544 gives "DEV1".
// Reading stops at the first byte that is not printable ASCII, and if nothing is left the node
// number serves as the name.
QString ProductName(const tFound& pFound, uint8_t pNodeId) {
  bool present = false;
  const uint32_t name = Value(pFound, 0x1008, 0, &present);
  QString text;
  for (int i = 0; present && i < 4; ++i) {
    const auto c = char((name >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) break;
    text += QLatin1Char(c);
  }
  return text.isEmpty() ? QStringLiteral("Node %1").arg(pNodeId) : text;
}

}  // namespace

uint16_t EdsWriter::DataTypeOfSize(uint8_t pSize) {
  switch (pSize) {
    case 1:
      return 0x0005;  // UNSIGNED8
    case 2:
      return 0x0006;  // UNSIGNED16
    case 3:
      return 0x0016;  // UNSIGNED24
    default:
      return 0x0007;  // UNSIGNED32
  }
}

QString EdsWriter::ObjectName(uint16_t pIndex) {
  const QString name = CiaObjectNames::ObjectName(pIndex);
  return name.isEmpty() ? QStringLiteral("Object ") + Index4(pIndex) : name;
}

QString EdsWriter::SubName(uint16_t pIndex, uint8_t pSubindex) {
  const QString name = CiaObjectNames::SubName(pIndex, pSubindex);
  return name.isEmpty() ? QStringLiteral("Sub-index %1").arg(pSubindex) : name;
}

// Begins with the remaining keys of [DeviceInfo] and no header of its own, so it must directly
// follow the lines of that section. If pBitRateKbit is not in cBitRates, every rate is written as
// 0.
QStringList EdsWriter::DeviceInfoTail(int pBitRateKbit, const QList<uint16_t>& pIndices) {
  int rxPdo = 0, txPdo = 0;
  // Each range spans 512 indices, the same limit the reader sets for NrOfRXPDO and NrOfTXPDO.
  for (uint16_t i : pIndices) {
    if (i >= 0x1400 && i <= 0x15FF) ++rxPdo;
    if (i >= 0x1800 && i <= 0x19FF) ++txPdo;
  }
  QStringList l;
  for (int rate : cBitRates)
    l << QStringLiteral("BaudRate_%1=%2").arg(rate).arg(rate == pBitRateKbit ? 1 : 0);
  l << QStringLiteral("SimpleBootUpMaster=0") << QStringLiteral("SimpleBootUpSlave=1")
    << QStringLiteral("Granularity=8") << QStringLiteral("DynamicChannelsSupported=0")
    << QStringLiteral("GroupMessaging=0") << QStringLiteral("NrOfRXPDO=%1").arg(rxPdo)
    << QStringLiteral("NrOfTXPDO=%1").arg(txPdo) << QStringLiteral("LSS_Supported=0") << QString();

  l << QStringLiteral("[DummyUsage]");
  for (int i = 1; i <= 7; ++i) l << QStringLiteral("Dummy000%1=0").arg(i);
  l << QString();
  return l;
}

// Whatever is neither mandatory nor in the manufacturer range goes to the optional list. Indices
// below 0x1000 must be left out beforehand, as Found does, because the reader refuses them there.
QStringList EdsWriter::ObjectLists(const QList<uint16_t>& pIndices) {
  QList<uint16_t> mandatory, optional, manufacturer;
  for (uint16_t i : pIndices) {
    if (i == 0x1000 || i == 0x1001 || i == 0x1018)
      mandatory << i;
    else if (i >= 0x2000 && i <= 0x5FFF)
      manufacturer << i;
    else
      optional << i;
  }
  QStringList l;
  AddList(l, QStringLiteral("MandatoryObjects"), mandatory);
  AddList(l, QStringLiteral("OptionalObjects"), optional);
  AddList(l, QStringLiteral("ManufacturerObjects"), manufacturer);
  return l;
}

QStringList EdsWriter::Lines(const QList<ODScanEntry>& pEntries, const Info& pInfo) {
  const tFound found = Found(pEntries);
  const QLocale c = QLocale::c();
  const uint32_t vendor = Value(found, 0x1018, 1);
  // The callback may be unset, and it may return an empty name; both lead to the "Vendor 0x..."
  // text. The vendor is 0 when 0x1018 sub 1 was not scanned.
  QString vendorName = pInfo.vendorName ? pInfo.vendorName(vendor) : QString();
  if (vendorName.isEmpty()) vendorName = QStringLiteral("Vendor %1").arg(Hex(vendor, 8));
  const QDateTime created = pInfo.created.isValid() ? pInfo.created : QDateTime::currentDateTime();
  // The C locale keeps date and time independent of the user's settings, in the form the reader
  // checks, such as "02-28-2024" and "02:30PM".
  const QString date = c.toString(created.date(), QStringLiteral("MM-dd-yyyy"));
  const QString time = c.toString(created.time(), QStringLiteral("hh:mmAP"));

  QStringList l;
  l << QStringLiteral("[FileInfo]") << QStringLiteral("FileName=") + pInfo.fileName
    << QStringLiteral("FileVersion=1") << QStringLiteral("FileRevision=0") << QStringLiteral("EDSVersion=4.0")
    << QStringLiteral("Description=Object dictionary scan of node %1").arg(pInfo.nodeId)
    << QStringLiteral("CreationTime=") + time << QStringLiteral("CreationDate=") + date
    << QStringLiteral("CreatedBy=Sendaro CANopen") << QStringLiteral("ModificationTime=") + time
    << QStringLiteral("ModificationDate=") + date << QStringLiteral("ModifiedBy=Sendaro CANopen")
    << QString();

  l << QStringLiteral("[DeviceInfo]") << QStringLiteral("VendorName=") + vendorName
    << QStringLiteral("VendorNumber=") + Hex(vendor, 8)
    << QStringLiteral("ProductName=") + ProductName(found, pInfo.nodeId)
    << QStringLiteral("ProductNumber=") + Hex(Value(found, 0x1018, 2), 8)
    << QStringLiteral("RevisionNumber=") + Hex(Value(found, 0x1018, 3), 8) << QStringLiteral("OrderCode=");
  l << DeviceInfoTail(pInfo.bitRateKbit, found.keys());

  const QStringList comments = {
      QStringLiteral("Made by Sendaro CANopen from an object dictionary scan of node %1.").arg(pInfo.nodeId),
      QStringLiteral("Data types are guessed from the sizes of the answers (no size: UNSIGNED32)."),
      QStringLiteral("DefaultValue is the value read; AccessType ro means that no write was tried."),
  };
  l << QStringLiteral("[Comments]") << QStringLiteral("Lines=%1").arg(comments.size());
  for (int i = 0; i < comments.size(); ++i) l << QStringLiteral("Line%1=%2").arg(i + 1).arg(comments[i]);
  l << QString();

  l << ObjectLists(found.keys());

  for (auto it = found.cbegin(); it != found.cend(); ++it) {
    const uint16_t index = it.key();
    const auto& subs = it.value();
    l << QStringLiteral("[%1]").arg(Index4(index));
    // Found guarantees subindex 0, so a single entry is that one and is written as a VAR.
    if (subs.size() == 1) {
      AddVariable(l, ObjectName(index), subs.value(0));
      l << QString();
      continue;
    }
    // Everything with more than one entry is written as a RECORD (0x9). SubNumber includes
    // subindex 0, as the reader expects.
    l << QStringLiteral("ParameterName=") + ObjectName(index) << QStringLiteral("ObjectType=0x9")
      << QStringLiteral("SubNumber=%1").arg(subs.size()) << QString();
    for (auto s = subs.cbegin(); s != subs.cend(); ++s) {
      // The subindex is in hex without a leading zero, which the reader would refuse: 10 becomes
      // "subA".
      l << QStringLiteral("[%1sub%2]").arg(Index4(index)).arg(QString::number(s.key(), 16).toUpper());
      AddVariable(l, SubName(index, s.key()), s.value());
      l << QString();
    }
  }
  return l;
}

bool EdsWriter::Write(const QString& pPath, const QList<ODScanEntry>& pEntries, const Info& pInfo,
                      QString* pError) {
  // Works on a copy because pInfo is const.
  Info info = pInfo;
  if (info.fileName.isEmpty()) info.fileName = QFileInfo(pPath).fileName();
  return tTextFile::WriteCrLfLines(pPath, Lines(pEntries, info), pError);
}
