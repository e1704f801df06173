/*
 * Shows one 32-bit value in several readings, with helpers that keep no state.
 */
#include "can/SdoValueText.h"

#include <bit>
#include <charconv>

QString FloatBitsToText(uint32_t value) {
  const float f = std::bit_cast<float>(value);
  char buf[64];
  // to_chars writes no terminating null, so the length is taken from res.ptr.
  const auto res = std::to_chars(buf, buf + sizeof buf, f);
  return QString::fromLatin1(buf, res.ptr - buf).toUpper();
}

QStringList SdoValueLines(uint32_t value) {
  QString visible;
  // The lowest byte is the first character: 0x00434241 reads "ABC".
  for (int i = 0; i < 4; ++i) {
    const char c = char((value >> (8 * i)) & 0xFF);
    if (c == 0) break;  // the text ends at its first null character
    visible += QChar::fromLatin1(c);
  }
  return {QStringLiteral("HEX:    ") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper(),
          QStringLiteral("UINT32: %1").arg(value), QStringLiteral("INT32 : %1").arg(int32_t(value)),
          QStringLiteral("DOUBLE: %1").arg(FloatBitsToText(value)),
          QStringLiteral("VisibleString: %1").arg(visible)};
}
