// libFuzzer target for the cansend frame notation of "can send FRAME": any input is the argument. A frame
// that is taken must come out of its notation again unchanged, and its fields must fit a CAN frame.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "can/CanFrameText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto msg = CanFrameText::Parse(text);
  if (!msg) return 0;
  if (msg->Len > 8) std::abort();
  if (msg->Id > ((msg->MsgType & MSGTYPE_EXTENDED) ? 0x1FFFFFFFu : 0x7FFu)) std::abort();
  const auto again = CanFrameText::Parse(QString::fromLatin1(CanFrameText::Format(*msg)));
  if (!again || std::memcmp(&*again, &*msg, sizeof(CanMsg)) != 0) std::abort();
  return 0;
}
