#include "firmware/HexFileLine.h"

#include <array>

namespace HexText {

QString FileNotFound(const QString& fileName) {
  return QStringLiteral("Hex-File ") + fileName + QStringLiteral(" nicht gefunden!");
}

QString InLine(qsizetype lineNumber, const QString& inner) {
  return QStringLiteral("Fehler in Zeile ") + QString::number(lineNumber) + QStringLiteral(": \r\n") + inner;
}

QString NotAHexPair(QStringView pair) {
  return QLatin1Char('\'') + pair.toString() + QStringLiteral("' ist kein gültiger Integerwert");
}

}  // namespace HexText

namespace {

// Value of every character code below 256 as a hexadecimal digit, -1 where it is none.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table['A' + c] = static_cast<int8_t>(10 + c);
    table['a' + c] = static_cast<int8_t>(10 + c);
  }
  return table;
}();

inline int HexValue(char c) {
  return kHexValue[static_cast<unsigned char>(c)];
}
inline int HexValue(QChar c) {
  return c.unicode() < 256 ? kHexValue[c.unicode()] : -1;
}

inline bool IsRecordMark(char c) {
  return c == ':';
}
inline bool IsRecordMark(QChar c) {
  return c == QLatin1Char(':');
}

inline QString CharsAt(QByteArrayView s, qsizetype from, qsizetype n) {
  return n > 0 ? QString::fromLatin1(s.sliced(from, n)) : QString();
}
inline QString CharsAt(QStringView s, qsizetype from, qsizetype n) {
  return n > 0 ? s.sliced(from, n).toString() : QString();
}

// The byte of the pair at character positions pos and pos+1 (counted from 1). The text
// past the end of the line is empty, so a pair reaching past it fails like a bad digit.
template <typename View>
[[noreturn]] void ThrowNotAHexPair(View s, qsizetype pos) {
  const qsizetype from = pos - 1;
  const qsizetype n = from >= s.size() ? 0 : std::min<qsizetype>(2, s.size() - from);
  throw eSendaro(HexText::NotAHexPair(CharsAt(s, from, n)));
}

template <typename View>
inline uint8_t Pair(View s, qsizetype pos) {
  if (pos < s.size()) {  // characters pos and pos+1 both exist
    const int hi = HexValue(s[pos - 1]);
    const int lo = HexValue(s[pos]);
    if ((hi | lo) >= 0) return static_cast<uint8_t>(hi << 4 | lo);
  }
  ThrowNotAHexPair(s, pos);
}

template <typename View>
void Parse(View s, tHexFileLine& r) {
  if (s.isEmpty() || !IsRecordMark(s[0])) throw eSendaro(HexText::RecordMarkMissing);

  r.RecLen = Pair(s, 2);
  r.Offset = static_cast<uint16_t>(Pair(s, 4) << 8 | Pair(s, 6));
  r.RecType = static_cast<tRecType>(Pair(s, 8));

  // Every pair up to half the line's length: count, address, type, data and checksum byte.
  unsigned sum = 0;
  const qsizetype pairs = s.size() / 2;
  for (qsizetype k = 1; k <= pairs; ++k) sum += Pair(s, 2 * k);
  if ((sum & 0xFF) != 0) throw eSendaro(HexText::ChecksumError);

  r.Data.resize(r.RecLen);
  for (qsizetype j = 0; j < r.RecLen; ++j) r.Data[j] = Pair(s, 10 + 2 * j);
}

}  // namespace

tHexFileLine ParseHexLine(QStringView pLine) {
  tHexFileLine r;
  Parse(pLine, r);
  return r;
}

void ParseHexLine(QByteArrayView pLine, tHexFileLine& pResult) {
  Parse(pLine, pResult);
}
