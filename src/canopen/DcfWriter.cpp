/*
 * Renders a DcfDocument as the lines of a configuration file and saves them. Lines first sorts the
 * entries by index and subindex, then writes the file information, the identity, the
 * commissioning, the object lists and the sections of the objects, with EdsWriter supplying the
 * lists and the default names. Write fills in a missing file name and passes the lines on to be
 * stored.
 */
#include "canopen/DcfWriter.h"

#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include "canopen/EdsWriter.h"
#include "common/tTextFile.h"

namespace {

// The prefix is joined after the upper-casing, so its x stays small: 0xAB with 4 digits gives
// "0x00AB".
QString Hex(uint32_t pValue, int pDigits) {
  return QStringLiteral("0x") + QStringLiteral("%1").arg(pValue, pDigits, 16, QLatin1Char('0')).toUpper();
}

QString Index4(uint16_t pIndex) {
  return QStringLiteral("%1").arg(pIndex, 4, 16, QLatin1Char('0')).toUpper();
}

// A value or name on one line: line ends and control characters would break the file.
QString OneLine(const QString& pText) {
  QString t = pText;
  for (QChar& c : t)
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  return t;
}

void AddVariable(QStringList& pLines, const DcfEntry& pEntry, const QString& pName) {
  pLines << QStringLiteral("ParameterName=") + OneLine(pName) << QStringLiteral("ObjectType=0x7")
         << QStringLiteral("DataType=") + Hex(pEntry.dataType, 4)
         << QStringLiteral("AccessType=") + pEntry.accessType << QStringLiteral("PDOMapping=0");
  if (pEntry.hasValue()) pLines << QStringLiteral("ParameterValue=") + OneLine(pEntry.value);
}

}  // namespace

// DcfReader::Parse asks this too, so a rate added to EdsWriter::cBitRates is also accepted in
// files that are read.
bool DcfWriter::KnownBitRate(int pKbit) {
  for (int rate : EdsWriter::cBitRates)
    if (rate == pKbit) return true;
  return false;
}

QStringList DcfWriter::Lines(const DcfDocument& pDocument, const Info& pInfo) {
  // The maps put the entries in ascending order whatever order the document has, and of two
  // entries with the same index and subindex the later one wins.
  QMap<uint16_t, QMap<uint8_t, DcfEntry>> objects;
  for (const DcfEntry& e : pDocument.entries) objects[e.index].insert(e.subindex, e);

  // The C locale keeps the digits and AM/PM independent of the user's settings: 15:07 is written
  // as "03:07PM".
  const QLocale c = QLocale::c();
  const QDateTime created = pInfo.created.isValid() ? pInfo.created : QDateTime::currentDateTime();
  const QString date = c.toString(created.date(), QStringLiteral("MM-dd-yyyy"));
  const QString time = c.toString(created.time(), QStringLiteral("hh:mmAP"));

  QStringList l;
  l << QStringLiteral("[FileInfo]") << QStringLiteral("FileName=") + OneLine(pInfo.fileName)
    << QStringLiteral("FileVersion=1") << QStringLiteral("FileRevision=0") << QStringLiteral("EDSVersion=4.0")
    << QStringLiteral("Description=") + OneLine(pInfo.description) << QStringLiteral("CreationTime=") + time
    << QStringLiteral("CreationDate=") + date << QStringLiteral("CreatedBy=Sendaro CANopen")
    << QStringLiteral("ModificationTime=") + time << QStringLiteral("ModificationDate=") + date
    << QStringLiteral("ModifiedBy=Sendaro CANopen") << QString();

  l << QStringLiteral("[DeviceInfo]") << QStringLiteral("VendorName=") + OneLine(pDocument.vendorName)
    << QStringLiteral("VendorNumber=") + Hex(pDocument.vendorId, 8)
    << QStringLiteral("ProductName=") + OneLine(pDocument.productName)
    << QStringLiteral("ProductNumber=") + Hex(pDocument.productCode, 8)
    << QStringLiteral("RevisionNumber=") + Hex(pDocument.revision, 8) << QStringLiteral("OrderCode=");
  l << EdsWriter::DeviceInfoTail(pDocument.bitRateKbit, objects.keys());

  l << QStringLiteral("[DeviceComissioning]") << QStringLiteral("NodeID=%1").arg(pDocument.nodeId)
    << QStringLiteral("NodeName=") + OneLine(pDocument.nodeName)
    << QStringLiteral("Baudrate=%1").arg(pDocument.bitRateKbit) << QStringLiteral("NetNumber=0")
    << QStringLiteral("NetworkName=") << QStringLiteral("CANopenManager=0")
    << QStringLiteral("LSS_SerialNumber=%1").arg(pDocument.serialNumber) << QString();

  l << EdsWriter::ObjectLists(objects.keys());

  for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
    const uint16_t index = it.key();
    QMap<uint8_t, DcfEntry> subs = it.value();
    l << QStringLiteral("[%1]").arg(Index4(index));
    // A lone subindex 0 is a plain variable and needs no sub-sections.
    if (subs.size() == 1 && subs.contains(0)) {
      const QString& name = subs.value(0).name;
      AddVariable(l, subs.value(0), name.isEmpty() ? EdsWriter::ObjectName(index) : name);
      l << QString();
      continue;
    }
    // With subindexes 1, 2 and 5 the added entry holds "5", the highest one, and SubNumber below
    // becomes 4, the count of sub-entries including this one. It goes into the copy, so the object
    // map stays as it was.
    if (!subs.contains(0)) {
      DcfEntry count;
      count.index = index;
      count.dataType = 0x0005;
      count.accessType = QStringLiteral("const");
      count.value = QString::number(subs.lastKey());
      subs.insert(0, count);
    }
    // The document holds no name for a record itself, so the name is taken from the index.
    l << QStringLiteral("ParameterName=") + EdsWriter::ObjectName(index) << QStringLiteral("ObjectType=0x9")
      << QStringLiteral("SubNumber=%1").arg(subs.size()) << QString();
    for (auto s = subs.cbegin(); s != subs.cend(); ++s) {
      // The subindex is in hexadecimal without padding: subindex 10 of 0x1A00 gives [1A00subA].
      l << QStringLiteral("[%1sub%2]").arg(Index4(index)).arg(QString::number(s.key(), 16).toUpper());
      const QString name = s.value().name.isEmpty() ? EdsWriter::SubName(index, s.key()) : s.value().name;
      AddVariable(l, s.value(), name);
      l << QString();
    }
  }
  return l;
}

bool DcfWriter::Write(const QString& pPath, const DcfDocument& pDocument, const Info& pInfo,
                      QString* pError) {
  Info info = pInfo;
  if (info.fileName.isEmpty()) info.fileName = QFileInfo(pPath).fileName();
  return tTextFile::WriteCrLfLines(pPath, Lines(pDocument, info), pError);
}
