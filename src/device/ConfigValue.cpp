/*
 * Converts raw 32-bit object values to configuration-file text and back. The data type selects the
 * coding in both directions, and Text first checks whether the value is a default COB-ID, which it
 * writes relative to the node ID so that the file can serve another node.
 */
#include "device/ConfigValue.h"

#include <QLocale>
#include <cmath>

#include "canopen/DcfReader.h"
#include "device/ConfigObjects.h"
#include "device/DeviceCoding.h"

namespace {

// The default COB-ID of a PDO or the emergency object, without the node ID; 0 for any other object.
uint32_t NodeBase(uint16_t pIndex, uint8_t pSubindex) {
  if (pIndex == 0x1014 && pSubindex == 0) return 0x80;
  if (pSubindex != 1) return 0;
  // The defaults lie 0x100 apart: 0x1401 gives 0x300, and 0x1801 in the next line gives 0x280.
  if (pIndex >= 0x1400 && pIndex <= 0x1403) return 0x200 + 0x100u * (pIndex - 0x1400);
  if (pIndex >= 0x1800 && pIndex <= 0x1803) return 0x180 + 0x100u * (pIndex - 0x1800);
  return 0;
}

}  // namespace

QString ConfigValue::Text(uint32_t pRaw, uint16_t pDataType, uint16_t pIndex, uint8_t pSubindex,
                          uint8_t pNodeId) {
  const uint32_t base = NodeBase(pIndex, pSubindex);
  // Only the low 11 bits are compared, so flag bits above them survive in the text: 0x80000185 at
  // 0x1800/1 on node 5 becomes "$NODEID+0x80000180". A COB-ID that differs from the default is
  // written as a plain number.
  if (base != 0 && pNodeId != 0 && (pRaw & 0x7FF) == base + pNodeId)
    return QStringLiteral("$NODEID+0x") + QString::number(pRaw - pNodeId, 16).toUpper();
  switch (pDataType) {
    case 0x0008:
      return QLocale::c().toString(double(DeviceCoding::FloatOfBits(pRaw)), 'g', 9);
    case 0x0002:
      // The cast drops the upper bytes and restores the sign: 0xFF gives -1.
      return QString::number(int8_t(pRaw));
    case 0x0003:
      return QString::number(int16_t(pRaw));
    case 0x0004:
      return QString::number(int32_t(pRaw));
    case 0x0007:  // COB-IDs and mappings read best in hexadecimal
      // toUpper also turns the prefix into "0X", hence the replacement afterwards.
      return QStringLiteral("0x%1")
          .arg(pRaw, 8, 16, QLatin1Char('0'))
          .toUpper()
          .replace(QLatin1String("0X"), QLatin1String("0x"));
    default:
      return QString::number(pRaw);
  }
}

std::optional<uint32_t> ConfigValue::Raw(const DcfEntry& pEntry, uint8_t pNodeId) {
  if (pEntry.dataType == 0x0008) {
    bool ok = false;
    const double v = QLocale::c().toDouble(pEntry.value.trimmed(), &ok);
    if (!ok) return std::nullopt;
    const auto f = float(v);
    // "1e39" is finite as a double but has no finite float, so it is refused rather than stored as
    // infinity.
    if (std::isfinite(v) && !std::isfinite(f)) return std::nullopt;  // beyond REAL32
    return DeviceCoding::BitsOfFloat(f);
  }
  if (ConfigObjects::SizeOf(pEntry.dataType) == 0) return std::nullopt;
  const auto v = DcfReader::IntegerValue(pEntry, pNodeId);
  if (!v || *v > 0xFFFFFFFFu) return std::nullopt;
  return uint32_t(*v);
}

QString ConfigValue::Where(uint16_t pIndex, uint8_t pSubindex) {
  return QString::number(pIndex, 16).rightJustified(4, QLatin1Char('0')).toUpper() + QStringLiteral("sub") +
         QString::number(pSubindex, 16).toUpper();
}
