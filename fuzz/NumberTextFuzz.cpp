// libFuzzer target for the number texts of the input fields: any input is a field's text. Faults must
// come out as eSendaro, and what converts must convert back to the same value.
#include <QString>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "can/SdoValueText.h"
#include "common/NumberText.h"
#include "common/eSendaro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const uint32_t v = NumberText::HexValue(text);
    if (NumberText::HexValue(QString::number(v, 16)) != v) std::abort();
  } catch (const eSendaro& e) {
    if (e.message().isEmpty()) std::abort();
  }
  try {
    const uint32_t v = NumberText::IntegerValue(text);
    if (NumberText::IntegerValue(QString::number(v)) != v) std::abort();
  } catch (const eSendaro& e) {
    if (e.message().isEmpty()) std::abort();
  }
  if (const auto f = NumberText::FloatValue(text)) {
    // The shortest decimal form of the float reads back as the same bit pattern.
    const uint32_t bits = std::bit_cast<uint32_t>(*f);
    const auto back = NumberText::FloatValue(FloatBitsToText(bits));
    if (!back || std::bit_cast<uint32_t>(*back) != bits) std::abort();
  }
  return 0;
}
