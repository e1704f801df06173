#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>

#include "firmware/HexFile.h"

// What one "Load Hexfile" produces for the result memo of the page "Bootloader".
struct tHexLoadResult {
  bool ok = false;
  // The loaded file with its full path (caption of LabelHexFilePfad); empty on failure.
  QString fileName;
  // On failure one line, the error's message: the page puts the time stamp and a blank before
  // it. Empty on success: the listing is built by tProgramMemory::Listing when a page shows it.
  QStringList memoLines;
  // On success the number of addresses taken over from the file (the lines of the listing).
  std::size_t listed = 0;
};

// The program image mProgramm_Memory: the 32 KB (0x0000..0x7FFF) that the programming sequence
// writes into the device's program flash. It holds 0x00 everywhere until the first successful
// load and keeps its contents when a load fails.
class tProgramMemory {
 public:
  static constexpr std::size_t cSize = 0x8000;

  tProgramMemory() { mBytes.fill(0x00); }

  uint8_t operator[](std::size_t pAddress) const { return mBytes[pAddress]; }
  const std::array<uint8_t, cSize>& bytes() const { return mBytes; }
  const uint8_t* data() const { return mBytes.data(); }

  // True once an image has been loaded successfully; programming is offered only then.
  bool loaded() const { return mLoaded; }

  // Takes over the image: every byte 0xFF, then addresses 0 to min(0x7FFF, highest index)
  // copied from pImage; bytes above 0x7FFF are not used. Returns the number of addresses taken over.
  std::size_t TakeImage(const tHexFile& pImage);

  // The listing of the first pCount addresses (at most cSize), one line "AAAA BB" per address: the
  // address as four and the byte as two upper-case hexadecimal digits. Built only when asked for.
  QStringList Listing(std::size_t pCount) const;

  // The load operation behind the "Load Hexfile" button: reads pFileName and takes over its
  // image. Every reader error ends up in the result; the image is then left as it was.
  tHexLoadResult LoadHexFile(const QString& pFileName);

 private:
  std::array<uint8_t, cSize> mBytes;
  bool mLoaded = false;
};
