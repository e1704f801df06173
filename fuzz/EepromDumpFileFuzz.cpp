// libFuzzer target for the EEPROM dump-file reader: any input is a .mch file's contents, read through the
// bounded read of the commands (more than a dump file holds is refused). A file is taken
// whole (256 texts that survive a save and a load unchanged) or refused; the checksums of whatever cells
// it holds never crash.
#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "eeprom/EepromDumpFile.h"
#include "eeprom/EepromImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The same bounded read as the commands and the EEPROM page.
  QBuffer buffer(&contents);
  buffer.open(QIODevice::ReadOnly);
  QString error;
  const auto cells = EepromDumpFile::Read(buffer, &error);
  if (!cells) {
    if (contents.size() > EepromDumpFile::kMaxFileSize) {
      if (error.isEmpty()) std::abort();
    } else if (contents.count('\n') >= 256) {
      std::abort();
    }
    return 0;
  }
  if (cells->size() != EepromDumpFile::kLines) std::abort();
  if (EepromDumpFile::Parse(EepromDumpFile::Format(*cells)) != cells) std::abort();

  tEepromImage image;
  image.SetCells(*cells);
  int warnings = 0;
  CalcChecksums(image, [&warnings](int pos) {
    if (pos < 2) std::abort();
    ++warnings;
  });
  for (int n = 0x79; n <= 0x7F; ++n)
    if (!HexCellValue(image.Cell(n))) std::abort();
  return 0;
}
