// libFuzzer target for the Intel-HEX reader: any input is a file's contents (and its first line
// a single line). Faults must come out as eSendaro, never as a crash or another exception.
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "firmware/HexFile.h"
#include "firmware/HexFileLine.h"
#include "firmware/ProgramMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  qsizetype lineEnd = 0;
  while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r') ++lineEnd;
  try {
    tHexFileLine line;
    ParseHexLine(text.first(lineEnd), line);
    const tHexFileLine wide = ParseHexLine(QString::fromLatin1(text.first(lineEnd)));
    if (wide.Data != line.Data || wide.RecType != line.RecType || line.Data.size() != line.RecLen)
      std::abort();
  } catch (const eSendaro&) {
  }

  try {
    const tHexFile image = ReadHexText(text);
    if (image.size() == 0) std::abort();
    tProgramMemory mem;
    const std::size_t listed = mem.TakeImage(image);
    const QStringList listing = mem.Listing(listed);
    if (!mem.loaded() || listing.isEmpty() || uint64_t(listing.size()) > tProgramMemory::cSize) std::abort();
    for (qsizetype a = 0; a < listing.size(); a += 97)
      if (mem[std::size_t(a)] != image[uint64_t(a)]) std::abort();
    // An image that keeps only the program's window reads the same there.
    tHexFile window(0, tProgramMemory::cSize);
    ReadHexText(text, window);
    if (window.size() != image.size()) std::abort();
    for (std::size_t a = 0; a < tProgramMemory::cSize; a += 61)
      if (window[a] != image[a]) std::abort();
  } catch (const eSendaro& e) {
    if (e.message().isEmpty()) std::abort();
  }
  return 0;
}
