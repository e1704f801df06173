#pragma once

#include <QStringList>
#include <cstdint>

// The five result lines of an SDO read as the development SDO panel shows them:
// "HEX:    ", "UINT32: ", "INT32 : ", "DOUBLE: " (the bits as a 32-bit float) and "VisibleString: ".
QStringList SdoValueLines(uint32_t value);

// The 32-bit float whose bit pattern is value, in its shortest decimal form.
QString FloatBitsToText(uint32_t value);
