/*
 * Formats what the last connect read from a transmitter into display texts. The single-value
 * functions check FieldRead first and return an empty text for a field that was not read; Lines
 * joins their results with labels from the string table, so an unread value leaves its label
 * standing alone.
 */
#include "device/DeviceInfo.h"

#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"

namespace DeviceInfo {

QString FixedText(double pValue, int pDigits, const QLocale& pLocale) {
  QLocale locale = pLocale;
  // Added to the caller's options on a copy, so that the other number options and the caller's
  // locale stay as they are.
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale.toString(pValue, 'f', pDigits);
}

QString RangeText(tCANopenDMU& pDMU, const QLocale& pLocale) {
  if (!pDMU.FieldRead(tCANopenDMU::cfRange)) return {};
  const uint8_t unit = pDMU.PhysicalUnitIndex();
  // Both ends of the range share the digits of the device unit. The span is held in bar and
  // converted only for display.
  const int d = pDMU.GetDisplayDigits(unit);
  return FixedText(tCANopenDMU::ConvertBarToUnit(unit, pDMU.SpanStartInBar()), d, pLocale) +
         QStringLiteral(" .. ") +
         FixedText(tCANopenDMU::ConvertBarToUnit(unit, pDMU.SpanEndInBar()), d, pLocale) + QLatin1Char(' ') +
         pDMU.PhysicalUnit();
}

QString ProductCodeText(const tCANopenDMU& pDMU) {
  return pDMU.FieldRead(tCANopenDMU::cfProductCode) ? QString::number(pDMU.ProductCode()) : QString();
}

QString SerialNumberText(const tCANopenDMU& pDMU) {
  return pDMU.FieldRead(tCANopenDMU::cfSerialNumber) ? QString::number(pDMU.Serialnumber()) : QString();
}

QString SearchTypeText(tDMUType pType) {
  if (IsTXAFamily(pType)) return QStringLiteral("TX-A");
  if (IsTXBFamily(pType) || pType == dtM7X) return DMUTypeName(pType);
  // An empty text here also covers dtUnknown; BusScanner writes "Unknown" itself when a connect
  // fails with that type.
  return {};
}

bool HasFoundLine(tDMUType pType) {
  return IsTXAFamily(pType) || IsTXBFamily(pType) || pType == dtM7X;
}

QString FoundLine(const tCANopenDMU& pDMU) {
  if (!HasFoundLine(pDMU.DMUType())) return {};
  // Text 133 holds two %s: the vendor name, then the type name.
  QString text = ResourceHandler.getResourceString(133);
  const QString values[2] = {VendorName(pDMU.Vendor()), DMUTypeName(pDMU.DMUType())};
  qsizetype from = 0;
  for (const QString& value : values) {
    const qsizetype at = text.indexOf(QLatin1String("%s"), from);
    if (at < 0) break;
    text.replace(at, 2, value);
    // The search resumes behind the inserted value, so a "%s" inside a name is not replaced. In
    // "%s %s" the name "ORNA" moves from to 4, and the second marker is found at 5.
    from = at + value.length();
  }
  return text;
}

QStringList Lines(tCANopenDMU& pDMU, const QLocale& pLocale) {
  QStringList lines;
  if (HasFoundLine(pDMU.DMUType())) lines << FoundLine(pDMU);
  // Added even without a found line, so for the J1939 types the list begins with this empty line.
  lines << QString();
  lines << ResourceHandler.getResourceString(134) + QString::number(pDMU.mNodeID);
  lines << ResourceHandler.getResourceString(135) + ProductCodeText(pDMU);
  lines << ResourceHandler.getResourceString(136) + SerialNumberText(pDMU);
  lines << ResourceHandler.getResourceString(137) + pDMU.RevisionNumber();
  QString range = RangeText(pDMU, pLocale);
  // An empty range means that the span was not read, so there is nothing to convert. The bar
  // equivalent takes its own digits, since those of the device unit may not suit bar.
  if (!range.isEmpty() && pDMU.PhysicalUnitIsPressure()) {
    const int b = pDMU.GetDisplayDigits(kUnitBar);
    range += QStringLiteral(" (") + FixedText(pDMU.SpanStartInBar(), b, pLocale) + QStringLiteral(" .. ") +
             FixedText(pDMU.SpanEndInBar(), b, pLocale) + QStringLiteral(" bar)");
  }
  lines << ResourceHandler.getResourceString(138) + range;
  return lines;
}

}  // namespace DeviceInfo
