#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "firmware/HexFileLine.h"

// The byte image of an Intel-HEX file, indexed by absolute address. It behaves like a growable
// array: it starts with one element 0xFF, a write that reaches past the end grows it to exactly
// the end of that write, and every element never written reads 0xFF (erased flash).
//
// Storage is sparse: only the pages a record touches are allocated, so records for the
// configuration memory (0x300000) or the data EEPROM (0xF00000) cost a page each, not megabytes
// of 0xFF filler. A reader that uses only part of the addresses (the program image) keeps only the
// pages of that window: writes outside it still grow the image but store nothing.
class tHexFile {
 public:
  static constexpr unsigned cPageBits = 12;
  static constexpr std::size_t cPageSize = std::size_t{1} << cPageBits;

  tHexFile() = default;
  // Keeps only the bytes at addresses from pFrom up to (not including) pTo; the others read 0xFF.
  tHexFile(uint64_t pFrom, uint64_t pTo) : mKeepFrom(pFrom), mKeepTo(pTo) {}

  // Number of elements: highest address ever reached + 1 (at least 1).
  uint64_t size() const { return mSize; }

  // The byte at pAddress; 0xFF where nothing was written, also at and beyond size().
  uint8_t operator[](uint64_t pAddress) const;
  // The same, but raises eSendaro with the range-check message for an address at or beyond size().
  uint8_t at(uint64_t pAddress) const;

  // Copies pCount bytes from pAddress on into pDest (0xFF where nothing was written).
  void copyTo(uint64_t pAddress, uint8_t* pDest, std::size_t pCount) const;

  // Writes pCount bytes at pAddress; if the image is shorter than pAddress + pCount it first
  // grows to that length (also for pCount 0: no byte is written, but the length is reached).
  // A later write over an earlier one overwrites it. Growing allocates nothing.
  void write(uint64_t pAddress, const uint8_t* pData, std::size_t pCount);

  // Allocated pages and an estimate of the heap the image holds, for footprint checks.
  std::size_t pageCount() const { return mPages.size(); }
  std::size_t footprint() const;

 private:
  using tPage = std::vector<uint8_t>;
  tPage& pageFor(uint64_t pPageIndex);

  std::map<uint64_t, tPage> mPages;  // page index -> cPageSize bytes
  uint64_t mSize = 1;
  uint64_t mKeepFrom = 0;
  uint64_t mKeepTo = UINT64_MAX;
};

// Reads and validates an Intel-HEX file. Raises eSendaro with the reader's message texts: the
// file-not-found and missing-EOF texts as they stand, every fault inside a line wrapped as
// "Fehler in Zeile <n>: " CR LF <text>. Nothing is returned on a fault.
// The file is read in blocks, so that its size costs no memory; pImage (empty) receives the data
// and says which addresses are kept.
tHexFile ReadHexFile(const QString& pFileName);
void ReadHexFile(const QString& pFileName, tHexFile& pImage);

// The same for the file's contents already in memory. Lines end at CR LF, LF or CR; a final
// line break does not start another line.
tHexFile ReadHexText(QByteArrayView pText);
void ReadHexText(QByteArrayView pText, tHexFile& pImage);
