#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The number conversions of the input fields: "$" marks hexadecimal text, the conversion errors carry
// the offending text in the program's wording.
namespace NumberText {

// The text read as "$" + text: one to eight hexadecimal digits (leading zeros beyond them allowed).
// Anything else raises eSendaro "'$text' ist kein gültiger Integerwert".
uint32_t HexValue(const QString& pText);

// A signed decimal integer, or hexadecimal after a leading "$", that fits 32 bits signed or unsigned
// (-2147483648 .. 4294967295); returned as its 32-bit pattern. Anything else raises eSendaro
// "'text' ist kein gültiger Integerwert".
uint32_t IntegerValue(const QString& pText);

// The 32-bit float nearest to a decimal text ("." or "," as decimal separator, an exponent allowed,
// blanks around it ignored). Nothing for text that is not a finite number inside the float range.
std::optional<float> FloatValue(const QString& pText);

// The same, raising eSendaro "'text' ist kein gültiger Gleitkommawert" when the text does not convert.
float FloatValueOrError(const QString& pText);

}  // namespace NumberText
