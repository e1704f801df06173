#pragma once

#include <QString>
#include <cstdint>

// The standard names (CiA 301) of the communication objects 0x1000..0x1FFF the program knows, and of
// their sub-entries. Empty where the name is not known.
namespace CiaObjectNames {

QString ObjectName(uint16_t pIndex);
// Subindex 0 of a record is always "Highest sub-index supported".
QString SubName(uint16_t pIndex, uint8_t pSubindex);

}  // namespace CiaObjectNames
