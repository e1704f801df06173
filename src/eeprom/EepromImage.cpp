/*
 * Keeps the editor's cells as free text and converts between text and bytes. HexCellValue does the
 * parsing and on failure can still report where it stopped and the value so far. CalcChecksums
 * uses that to finish a row's sum in spite of a bad cell.
 */
#include "eeprom/EepromImage.h"

#include "common/TResourceHandler.h"

QStringList tEepromImage::Cells() const {
  QStringList out;
  out.reserve(kCells);
  for (const QString& c : mCells) out << c;
  return out;
}

void tEepromImage::SetCells(const QStringList& pCells) {
  for (int i = 0; i < kCells && i < pCells.size(); ++i) mCells[std::size_t(i)] = pCells.at(i);
}

QString tEepromImage::HexByte(uint32_t pValue) {
  return QStringLiteral("%1").arg(pValue & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<uint32_t> HexCellValue(const QString& pText, int* pErrorPos, uint32_t* pPartial) {
  uint32_t value = 0;
  bool overflow = false;
  int i = 0;
  for (; i < pText.size(); ++i) {
    const char16_t c = pText.at(i).unicode();
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (!hex) break;
    const uint32_t d = c <= u'9' ? uint32_t(c - u'0') : uint32_t((c | 0x20) - u'a' + 10);
    // Checked before the shift, which would push out the top four bits: "123456789" fails, while
    // "000000001" passes.
    if (value > 0x0FFFFFFFu) overflow = true;
    value = value << 4 | d;
  }
  if (i == pText.size() && !pText.isEmpty() && !overflow) return value;
  if (pErrorPos) *pErrorPos = i + 2;  // "$" is position 1
  if (pPartial) *pPartial = value;
  return std::nullopt;
}

QString HexCellError(const QString& pText) {
  return ResourceHandler.getResourceString(1800).arg(QLatin1Char('$') + pText);
}

void CalcChecksums(tEepromImage& pImage, const std::function<void(int)>& pBadCell) {
  for (int row = 1; row <= 7; ++row) {
    uint32_t sum = 0;
    for (int col = 0; col < 16; ++col) {
      int pos = 0;
      uint32_t partial = 0;
      if (const auto v = HexCellValue(pImage.Cell((row - 1) * 16 + col), &pos, &partial)) {
        sum += *v;
      } else {
        if (pBadCell) pBadCell(pos);
        sum += partial;
      }
    }
    // Sixteen cells of "FF" in row 1 sum to 4080; 4080 mod 256 is 240, so cell 0x7F gets 15
    // ("0F"). The targets 0x79 to 0x7F lie outside the summed rows, so no checksum enters another.
    pImage.SetByte(0x80 - row, 255 - (sum % 256));
  }
}
