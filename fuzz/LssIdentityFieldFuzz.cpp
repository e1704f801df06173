// libFuzzer target for the reader of the LSS identity fields: any input is a field's text. A text is
// taken as exactly one unsigned 32-bit number or refused; a taken number is read back the same from its
// decimal and its "$" hexadecimal form.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canopen/LssMaster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  uint32_t value = 0;
  if (!LssMaster::ParseIdentityField(text, value)) return 0;
  if (text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('+'))) std::abort();
  uint32_t again = 0;
  if (!LssMaster::ParseIdentityField(QString::number(value), again) || again != value) std::abort();
  if (!LssMaster::ParseIdentityField(QLatin1Char('$') + QString::number(value, 16), again) || again != value)
    std::abort();
  return 0;
}
