#include "firmware/HexFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

uint8_t tHexFile::operator[](uint64_t pAddress) const {
  const auto it = mPages.find(pAddress >> cPageBits);
  return it == mPages.end() ? 0xFF : it->second[pAddress & (cPageSize - 1)];
}

uint8_t tHexFile::at(uint64_t pAddress) const {
  if (pAddress >= mSize) throw eSendaro(HexText::RangeError);
  return (*this)[pAddress];
}

void tHexFile::copyTo(uint64_t pAddress, uint8_t* pDest, std::size_t pCount) const {
  std::memset(pDest, 0xFF, pCount);
  if (pCount == 0) return;
  const uint64_t end = pAddress + pCount;
  for (auto it = mPages.lower_bound(pAddress >> cPageBits); it != mPages.end(); ++it) {
    const uint64_t pageStart = it->first << cPageBits;
    if (pageStart >= end) break;
    const uint64_t from = std::max(pageStart, pAddress);
    const uint64_t to = std::min(pageStart + cPageSize, end);
    std::memcpy(pDest + (from - pAddress), it->second.data() + (from - pageStart), to - from);
  }
}

tHexFile::tPage& tHexFile::pageFor(uint64_t pPageIndex) {
  auto it = mPages.lower_bound(pPageIndex);
  if (it == mPages.end() || it->first != pPageIndex)
    it = mPages.emplace_hint(it, pPageIndex, tPage(cPageSize, 0xFF));
  return it->second;
}

void tHexFile::write(uint64_t pAddress, const uint8_t* pData, std::size_t pCount) {
  mSize = std::max(mSize, pAddress + pCount);
  while (pCount > 0) {
    const std::size_t inPage = pAddress & (cPageSize - 1);
    const std::size_t n = std::min(pCount, cPageSize - inPage);
    std::memcpy(pageFor(pAddress >> cPageBits).data() + inPage, pData, n);
    pAddress += n;
    pData += n;
    pCount -= n;
  }
}

std::size_t tHexFile::footprint() const {
  // Each page: its bytes plus the map node (key, vector header, tree links and colour).
  constexpr std::size_t perPage = cPageSize + sizeof(uint64_t) + sizeof(tPage) + 4 * sizeof(void*);
  return sizeof(*this) + mPages.size() * perPage;
}

namespace {

// Handles one parsed line; returns true for the EOF record.
bool Apply(const tHexFileLine& line, uint32_t& base, tHexFile& image) {
  switch (line.RecType) {
    case rtDataRecord:
      image.write(uint64_t{base & 0xFFFF0000u} + line.Offset, line.Data.data(), line.Data.size());
      return false;
    case rtEOF:
      return true;
    case rtExtLinAdr:
      if (line.Data.size() < 2) throw eSendaro(HexText::RangeError);
      base = uint32_t{line.Data[0]} << 24 | uint32_t{line.Data[1]} << 16;
      return false;
    case rtExtSegAdr:
    case rtStartSegAdr:
    case rtStartLinAdr:
      throw eSendaro(HexText::RecordTypeNotImplemented);
  }
  throw eSendaro(HexText::UnknownRecordType);
}

}  // namespace

tHexFile ReadHexText(QByteArrayView pText) {
  const char* p = pText.data();
  const char* const end = p + pText.size();
  if (pText.size() >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;  // UTF-8 byte-order mark

  tHexFile image;
  tHexFileLine line;
  uint32_t base = 0;
  bool eofSeen = false;
  qsizetype lineNumber = 0;

  while (p < end) {
    const char* lineEnd = p;
    unsigned char high = 0;  // any byte >= 0x80: not plain ASCII
    while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
      high |= static_cast<unsigned char>(*lineEnd++);
    const QByteArrayView text(p, lineEnd - p);
    p = lineEnd;
    if (p < end && *p++ == '\r' && p < end && *p == '\n') ++p;  // CR LF, LF or CR
    ++lineNumber;

    try {
      if (eofSeen) throw eSendaro(HexText::DataAfterEof);
      if (high & 0x80)
        line = ParseHexLine(QString::fromLocal8Bit(text));  // character positions, not bytes
      else
        ParseHexLine(text, line);
      if (line.RecType > rtStartLinAdr) throw eSendaro(HexText::UnknownRecordType);
      eofSeen = Apply(line, base, image);
    } catch (const eSendaro& e) {
      throw eSendaro(HexText::InLine(lineNumber, e.message()));
    }
  }
  if (!eofSeen) throw eSendaro(HexText::NoEof);
  return image;
}

tHexFile ReadHexFile(const QString& pFileName) {
  if (!QFileInfo(pFileName).isFile()) throw eSendaro(HexText::FileNotFound(pFileName));
  QFile file(pFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw eSendaro(QStringLiteral("Datei ") + pFileName + QStringLiteral(" kann nicht geöffnet werden"));
  const QByteArray text = file.readAll();
  return ReadHexText(text);
}
