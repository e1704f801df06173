#include "firmware/ProgramMemory.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// "AAAA BB": the address as four and the byte as two upper-case hexadecimal digits.
QString ListingLine(std::size_t address, uint8_t value) {
  QString s(7, Qt::Uninitialized);
  QChar* c = s.data();
  c[0] = kHexDigits[(address >> 12) & 0xF];
  c[1] = kHexDigits[(address >> 8) & 0xF];
  c[2] = kHexDigits[(address >> 4) & 0xF];
  c[3] = kHexDigits[address & 0xF];
  c[4] = u' ';
  c[5] = kHexDigits[value >> 4];
  c[6] = kHexDigits[value & 0xF];
  return s;
}

}  // namespace

std::size_t tProgramMemory::TakeImage(const tHexFile& pImage) {
  pImage.copyTo(0, mBytes.data(), cSize);  // 0xFF wherever the image has nothing
  mLoaded = true;
  return static_cast<std::size_t>(std::min<uint64_t>(cSize, pImage.size()));
}

QStringList tProgramMemory::Listing(std::size_t pCount) const {
  const std::size_t count = std::min(pCount, cSize);
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(count));
  for (std::size_t a = 0; a < count; ++a) lines.append(ListingLine(a, mBytes[a]));
  return lines;
}

tHexLoadResult tProgramMemory::LoadHexFile(const QString& pFileName) {
  tHexLoadResult result;
  // Only the program image's addresses are kept; the rest of the file is read and checked.
  tHexFile image(0, cSize);
  try {
    ReadHexFile(pFileName, image);
  } catch (const eSendaro& e) {
    result.memoLines.append(e.message());
    return result;
  }
  result.ok = true;
  result.fileName = QFileInfo(pFileName).absoluteFilePath();
  result.listed = TakeImage(image);
  return result;
}
