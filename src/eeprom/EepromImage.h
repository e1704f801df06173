#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The 256 cells of the EEPROM editor as texts: normally two upper-case hexadecimal digits, "##" for a
// cell the last read did not fill, or whatever the user typed. The grid shows them; the image is the
// one copy the read, write, load, save and checksum operations work on.
class tEepromImage {
 public:
  static constexpr int kCells = 256;
  static inline const QString kUnread = QStringLiteral("##");

  tEepromImage() { Fill(kUnread); }

  const QString& Cell(int pIndex) const { return mCells.at(std::size_t(pIndex)); }
  void SetCell(int pIndex, const QString& pText) { mCells.at(std::size_t(pIndex)) = pText; }
  void SetByte(int pIndex, uint32_t pValue) { SetCell(pIndex, HexByte(pValue)); }
  void Fill(const QString& pText) { mCells.fill(pText); }
  QStringList Cells() const;
  void SetCells(const QStringList& pCells);  // the first 256 texts

  // Two upper-case hexadecimal digits of the low byte.
  static QString HexByte(uint32_t pValue);

 private:
  std::array<QString, kCells> mCells;
};

// A cell text read as a hexadecimal number, as "$" followed by the text. Success gives the value; a
// text that is not hexadecimal (also "##" and the empty text) gives nothing, and pErrorPos the position
// of the first character that does not fit in "$" + text (counted from 1), pPartial the value of the
// digits before it.
std::optional<uint32_t> HexCellValue(const QString& pText, int* pErrorPos = nullptr,
                                     uint32_t* pPartial = nullptr);

// The conversion error of a cell that is not hexadecimal (quotes "$" and the text).
QString HexCellError(const QString& pText);

// The row checksums of the TX-B family's factory block: for grid row r = 1..7 (cells 0x00-0x0F up to
// 0x60-0x6F) 255 - (sum of the sixteen cells mod 256) goes to cell 0x80 - r. pBadCell is told about each
// cell that is not hexadecimal (the position of the conversion error); such a cell adds the value of its
// digits before that position.
void CalcChecksums(tEepromImage& pImage, const std::function<void(int pErrorPos)>& pBadCell);
