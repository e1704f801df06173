#include "firmware/HexFileLine.h"

#include <algorithm>
#include <cstring>

#include "common/TResourceHandler.h"

namespace HexText {

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

QString RecordMarkMissing() {
  return T(560);
}
QString ChecksumError() {
  return T(561);
}
QString UnknownRecordType() {
  return T(562);
}
QString RecordTypeNotImplemented() {
  return T(563);
}
QString DataAfterEof() {
  return T(564);
}
QString NoEof() {
  return T(565);
}
QString RangeError() {
  return T(566);
}

QString FileNotFound(const QString& fileName) {
  return T(567).arg(fileName);
}

QString InLine(qsizetype lineNumber, const QString& inner) {
  return T(568).arg(lineNumber) + QStringLiteral("\r\n") + inner;
}

QString NotAHexPair(QStringView pair) {
  return T(569).arg(pair.toString());
}

}  // namespace HexText

namespace {

// Value of every character code below 256 as a hexadecimal digit, -1 where it is none. A plain
// array and raw pointers below: the reader stays fast in unoptimised builds too.
struct tHexTable {
  int8_t v[256];
  constexpr tHexTable() : v() {
    for (int c = 0; c < 256; ++c) v[c] = -1;
    for (int c = 0; c < 10; ++c) v['0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c) {
      v['A' + c] = static_cast<int8_t>(10 + c);
      v['a' + c] = static_cast<int8_t>(10 + c);
    }
  }
};
constexpr tHexTable kHex;

inline unsigned Code(char c) {
  return static_cast<unsigned char>(c);
}
inline unsigned Code(char16_t c) {
  return c < 256 ? c : 0;
}  // 0 is no hexadecimal digit

inline QString CharsAt(const char* s, qsizetype n) {
  return QString::fromLatin1(s, n);
}
inline QString CharsAt(const char16_t* s, qsizetype n) {
  return QString(reinterpret_cast<const QChar*>(s), n);
}

// The conversion error of the pair at character position pos (counted from 1). The text past
// the end of the line is empty, so a pair reaching past it fails like a bad digit.
template <typename Ch>
[[noreturn]] void ThrowNotAHexPair(const Ch* s, qsizetype len, qsizetype pos) {
  const qsizetype from = pos - 1;
  const qsizetype n = from >= len ? 0 : std::min<qsizetype>(2, len - from);
  throw eSendaro(HexText::NotAHexPair(CharsAt(s + from, n)));
}

// Line parsing. The pairs are converted once, in the order the fields are read: count, offset
// and type (pairs 1 to 4), then every pair up to half the line's length for the checksum. The
// first pair that fails is the one reported, as if each field were converted on its own.
template <typename Ch>
void Parse(const Ch* s, qsizetype len, tHexFileLine& r) {
  if (len == 0 || s[0] != Ch(':')) throw eSendaro(HexText::RecordMarkMissing());

  const qsizetype pairs = len / 2;
  const qsizetype converted = pairs > 4 ? pairs : 4;
  r.Data.resize(static_cast<std::size_t>(converted));
  uint8_t* out = r.Data.data();
  unsigned sum = 0;
  for (qsizetype k = 1; k <= converted; ++k) {
    const qsizetype i = 2 * k - 1;  // index of the pair's first character
    const int hi = i + 1 < len ? kHex.v[Code(s[i])] : -1;
    const int lo = i + 1 < len ? kHex.v[Code(s[i + 1])] : -1;
    if ((hi | lo) < 0) ThrowNotAHexPair(s, len, i + 1);
    const unsigned value = static_cast<unsigned>(hi << 4 | lo);
    out[k - 1] = static_cast<uint8_t>(value);
    sum += value;
  }
  // Here every pair up to half the length converted, so there are at least the 4 header pairs.
  r.RecLen = out[0];
  r.Offset = static_cast<uint16_t>(out[1] << 8 | out[2]);
  r.RecType = static_cast<tRecType>(out[3]);
  if ((sum & 0xFF) != 0) throw eSendaro(HexText::ChecksumError());

  // Data byte j is pair 5 + j; a count beyond the pairs on the line fails on the first missing one.
  if (4 + qsizetype{r.RecLen} > pairs) ThrowNotAHexPair(s, len, 2 * (pairs + 1));
  std::memmove(out, out + 4, r.RecLen);
  r.Data.resize(r.RecLen);
}

}  // namespace

tHexFileLine ParseHexLine(QStringView pLine) {
  tHexFileLine r;
  Parse(pLine.utf16(), pLine.size(), r);
  return r;
}

void ParseHexLine(QByteArrayView pLine, tHexFileLine& pResult) {
  Parse(pLine.data(), pLine.size(), pResult);
}
