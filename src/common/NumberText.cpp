/*
 * Converts input text strictly: the whole text must be a number in range, or the caller gets an
 * empty optional or an eSendaro carrying the text. HexDigits serves both integer readers.
 */
#include "common/NumberText.h"

#include <charconv>
#include <cmath>

#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

namespace NumberText {

namespace {

bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

std::optional<uint32_t> HexDigits(const QString& pDigits) {
  if (pDigits.isEmpty()) return std::nullopt;
  uint64_t value = 0;
  for (QChar c : pDigits) {
    if (!IsHexDigit(c)) return std::nullopt;
    const char16_t u = c.unicode();
    // Setting bit 0x20 folds upper case onto lower: 'B' (0x42) becomes 0x62, and 0x62 - 0x61 + 10
    // is 11.
    value = value << 4 | uint64_t(u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10);
    // Checked after each digit, so the value stays within 36 bits and cannot wrap, however long
    // the text.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return uint32_t(value);
}

}  // namespace

uint32_t HexValue(const QString& pText) {
  if (const auto v = HexDigits(pText)) return *v;
  throw eSendaro(ResourceHandler.getResourceString(1035).arg(pText));
}

uint32_t IntegerValue(const QString& pText) {
  if (pText.startsWith(u'$')) {
    if (const auto v = HexDigits(pText.mid(1))) return *v;
  } else {
    bool ok = false;
    const qlonglong v = pText.toLongLong(&ok, 10);
    // "-1" returns 0xFFFFFFFF, the same pattern as "4294967295".
    if (ok && v >= INT32_MIN && v <= qlonglong(UINT32_MAX)) return uint32_t(v);
  }
  throw eSendaro(ResourceHandler.getResourceString(1800).arg(pText));
}

std::optional<float> FloatValue(const QString& pText) {
  QByteArray text = pText.trimmed().toLatin1().replace(',', '.');
  if (text.startsWith('+')) {
    text.remove(0, 1);
    // from_chars takes no leading plus, so it is dropped above; without this check "+-5" would
    // pass as -5.
    if (text.startsWith('-')) return std::nullopt;
  }
  if (text.isEmpty() || text.startsWith('+')) return std::nullopt;
  float value = 0.0f;
  const char* end = text.constData() + text.size();
  const auto res = std::from_chars(text.constData(), end, value, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

float FloatValueOrError(const QString& pText) {
  if (const auto v = FloatValue(pText)) return *v;
  throw eSendaro(ResourceHandler.getResourceString(1600).arg(pText));
}

}  // namespace NumberText
