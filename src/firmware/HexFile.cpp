#include "firmware/HexFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "common/TResourceHandler.h"

uint8_t tHexFile::operator[](uint64_t pAddress) const {
  const auto it = mPages.find(pAddress >> cPageBits);
  return it == mPages.end() ? 0xFF : it->second[pAddress & (cPageSize - 1)];
}

uint8_t tHexFile::at(uint64_t pAddress) const {
  if (pAddress >= mSize) throw eSendaro(HexText::RangeError());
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
  // Only the part inside the kept window is stored.
  if (pAddress + pCount <= mKeepFrom || pAddress >= mKeepTo) return;
  if (pAddress < mKeepFrom) {
    pData += mKeepFrom - pAddress;
    pCount -= std::size_t(mKeepFrom - pAddress);
    pAddress = mKeepFrom;
  }
  if (pAddress + pCount > mKeepTo) pCount = std::size_t(mKeepTo - pAddress);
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
      if (line.Data.size() < 2) throw eSendaro(HexText::RangeError());
      base = uint32_t{line.Data[0]} << 24 | uint32_t{line.Data[1]} << 16;
      return false;
    case rtExtSegAdr:
    case rtStartSegAdr:
    case rtStartLinAdr:
      throw eSendaro(HexText::RecordTypeNotImplemented());
  }
  throw eSendaro(HexText::UnknownRecordType());
}

// Reads the lines of a HEX text into an image: line numbers, the end record and the address state
// carry over from one block of the file to the next.
class tHexTextReader {
 public:
  explicit tHexTextReader(tHexFile& pImage) : mImage(pImage) {}

  // Handles the complete lines of pText. Unless pLast, a line that may still go on (its end is not
  // in pText, or a CR ends pText and an LF may follow) is left: the return value is where it begins.
  const char* lines(const char* p, const char* end, bool pLast) {
    if (mFirst) {
      mFirst = false;
      if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;  // UTF-8 byte-order mark
    }
    while (p < end) {
      // The next LF, and a CR before it: a CR LF pair, or a CR alone, also ends a line.
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
      const char* stop = lf ? lf : end;
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(stop - p)));
      const char* lineEnd = cr ? cr : stop;
      const char* next;
      if (cr) {
        if (cr + 1 == end && !pLast) return p;  // an LF may follow in the next block
        next = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
      } else if (lf) {
        next = lf + 1;
      } else {
        if (!pLast) return p;
        next = end;
      }
      line(p, lineEnd);
      p = next;
    }
    return p;
  }

  void finish() const {
    if (!mEofSeen) throw eSendaro(HexText::NoEof());
  }

 private:
  void line(const char* p, const char* end) {
    ++mLineNumber;
    try {
      if (mEofSeen) throw eSendaro(HexText::DataAfterEof());
      const QByteArrayView text(p, end - p);
      if (HasHighBytes(p, end))
        mLine = ParseHexLine(QString::fromLocal8Bit(text));  // character positions, not bytes
      else
        ParseHexLine(text, mLine);
      if (mLine.RecType > rtStartLinAdr) throw eSendaro(HexText::UnknownRecordType());
      mEofSeen = Apply(mLine, mBase, mImage);
    } catch (const eSendaro& e) {
      throw eSendaro(HexText::InLine(mLineNumber, e.message()));
    }
  }

  // Whether any byte is not plain ASCII, eight bytes at a time.
  static bool HasHighBytes(const char* p, const char* end) {
    uint64_t bits = 0;
    for (; end - p >= 8; p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      bits |= w;
    }
    for (; p < end; ++p) bits |= static_cast<unsigned char>(*p);
    return (bits & 0x8080808080808080ull) != 0;
  }

  tHexFile& mImage;
  tHexFileLine mLine;
  uint32_t mBase = 0;
  bool mEofSeen = false;
  bool mFirst = true;
  qsizetype mLineNumber = 0;
};

// The size of the blocks the file is read in.
constexpr qsizetype kBlockSize = 256 * 1024;

}  // namespace

void ReadHexText(QByteArrayView pText, tHexFile& pImage) {
  tHexTextReader reader(pImage);
  reader.lines(pText.data(), pText.data() + pText.size(), true);
  reader.finish();
}

tHexFile ReadHexText(QByteArrayView pText) {
  tHexFile image;
  ReadHexText(pText, image);
  return image;
}

void ReadHexFile(const QString& pFileName, tHexFile& pImage) {
  if (!QFileInfo(pFileName).isFile()) throw eSendaro(HexText::FileNotFound(pFileName));
  QFile file(pFileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw eSendaro(ResourceHandler.getResourceString(570).arg(pFileName));
  tHexTextReader reader(pImage);
  // A block holds the unfinished line of the one before and then new bytes; it grows only for a line
  // longer than a block.
  QByteArray block(kBlockSize, Qt::Uninitialized);
  qsizetype kept = 0;
  while (true) {
    if (kept == block.size()) block.resize(block.size() * 2);
    const qint64 n = file.read(block.data() + kept, block.size() - kept);
    if (n < 0) throw eSendaro(ResourceHandler.getResourceString(571).arg(pFileName));
    const bool last = n == 0;
    const char* begin = block.constData();
    const char* end = begin + kept + n;
    const char* rest = reader.lines(begin, end, last);
    if (last) break;
    kept = end - rest;
    std::memmove(block.data(), rest, std::size_t(kept));
  }
  reader.finish();
}

tHexFile ReadHexFile(const QString& pFileName) {
  tHexFile image;
  ReadHexFile(pFileName, image);
  return image;
}
