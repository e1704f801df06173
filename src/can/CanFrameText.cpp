/*
 * Converts frames between their text notation and CanMsg records, with no state kept between
 * calls. Parse works from left to right and gives up with nullopt at the first thing that does not
 * fit, so a caller gets a whole frame or none. Format rejects nothing: it masks the identifier and
 * clamps the length instead.
 */
#include "can/CanFrameText.h"

#include <cstdio>

namespace {

int HexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<CanMsg> CanFrameText::Parse(QStringView pText) {
  const qsizetype hash = pText.indexOf(u'#');
  // The position of the first '#' alone decides the identifier form; a text without one gives -1
  // and is refused here too.
  if (hash != 3 && hash != 8) return std::nullopt;
  CanMsg msg;
  uint32_t id = 0;
  for (qsizetype i = 0; i < hash; ++i) {
    const int d = HexDigit(pText[i]);
    if (d < 0) return std::nullopt;
    id = id << 4 | uint32_t(d);
  }
  const bool extended = hash == 8;
  // Eight digits can hold 32 bits, so "20000000#" is refused, as is "800#" in the short form.
  if (id > (extended ? 0x1FFFFFFFu : 0x7FFu)) return std::nullopt;
  msg.Id = id;
  msg.MsgType = extended ? MSGTYPE_EXTENDED : MSGTYPE_STANDARD;
  QStringView rest = pText.mid(hash + 1);
  if (!rest.isEmpty() && (rest[0] == u'R' || rest[0] == u'r')) {
    msg.MsgType |= MSGTYPE_RTR;
    if (rest.size() > 2) return std::nullopt;
    if (rest.size() == 2) {
      const int len = HexDigit(rest[1]);
      if (len < 0 || len > 8) return std::nullopt;
      msg.Len = uint8_t(len);
    }
    return msg;
  }
  qsizetype at = 0;
  while (at < rest.size()) {
    // A dot is taken only between two pairs: "11.22" passes, ".11", "11." and "11..22" fail.
    if (msg.Len > 0 && rest[at] == u'.') {
      ++at;
      if (at == rest.size()) return std::nullopt;
    }
    // Stops a ninth byte before it would overrun Data, and a lone last digit.
    if (msg.Len == 8 || at + 1 >= rest.size()) return std::nullopt;
    const int hi = HexDigit(rest[at]), lo = HexDigit(rest[at + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    msg.Data[msg.Len++] = uint8_t(hi << 4 | lo);
    at += 2;
  }
  return msg;
}

QByteArray CanFrameText::Format(const CanMsg& pMsg) {
  static const char kHex[] = "0123456789ABCDEF";
  char buf[16];
  const bool extended = pMsg.MsgType & MSGTYPE_EXTENDED;
  const int n = extended ? std::snprintf(buf, sizeof buf, "%08X#", unsigned(pMsg.Id & 0x1FFFFFFFu))
                         : std::snprintf(buf, sizeof buf, "%03X#", unsigned(pMsg.Id & 0x7FFu));
  QByteArray text(buf, n);
  const unsigned len = pMsg.Len > 8 ? 8 : pMsg.Len;
  if (pMsg.MsgType & MSGTYPE_RTR) {
    text += 'R';
    if (len > 0) text += kHex[len];
    return text;
  }
  for (unsigned i = 0; i < len; ++i) {
    text += kHex[pMsg.Data[i] >> 4];
    text += kHex[pMsg.Data[i] & 0x0F];
  }
  return text;
}
