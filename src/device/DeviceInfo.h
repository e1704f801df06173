#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include "device/DMUTypes.h"

class tCANopenDMU;

// Texts that describe a connected transmitter, shared by the device information box, the device
// search and the command line. Numbers are written with the given locale's decimal separator and
// without group separators.
namespace DeviceInfo {

// The number pValue with pDigits decimals.
QString FixedText(double pValue, int pDigits, const QLocale& pLocale);

// The measuring range in the device unit: "<start> .. <end> <unit>", decimals by GetDisplayDigits;
// empty when the last connect did not read the range.
QString RangeText(tCANopenDMU& pDMU, const QLocale& pLocale);
// Product code and serial number in decimal; empty when the last connect did not read them.
QString ProductCodeText(const tCANopenDMU& pDMU);
QString SerialNumberText(const tCANopenDMU& pDMU);

// Type column of the device search: "TX-A" for both TX-A generations, the type name for the TX-B
// family and the M-7*, empty for other types.
QString SearchTypeText(tDMUType pType);

// Line 1 of the device information ("<vendor> Pressure Transmitter <type> found"), or the empty
// text for the types that have none (the J1939 types).
QString FoundLine(const tCANopenDMU& pDMU);
bool HasFoundLine(tDMUType pType);

// The device information lines after a connect, in the current string-table language: the found
// line (when the type has one), an empty line, node ID, product code, serial number, revision and
// range. A device whose unit is not a pressure shows its range without the bar equivalent. A value the
// connect did not read is left empty.
QStringList Lines(tCANopenDMU& pDMU, const QLocale& pLocale);

}  // namespace DeviceInfo
