/*
 * Parses comma-separated filter texts and tests CAN frames against them. ParseList turns each item
 * into a filter or throws at the first bad one, and passes then compares a frame's identifier and
 * flags under the mask.
 */
#include "cli/CliFrameFilter.h"

#include <algorithm>

#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"

namespace {

bool IsHexWord(const QString& text) {
  return !text.isEmpty() && text.size() <= 8 && std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
}

}  // namespace

bool CliFrameFilter::passes(const CanMsg& pMsg) const {
  uint32_t full = pMsg.Id;
  if (pMsg.MsgType & MSGTYPE_EXTENDED) full |= 0x80000000u;
  if (pMsg.MsgType & MSGTYPE_RTR) full |= 0x40000000u;
  // Flags count only where the mask covers them: 100:7FF also passes the 29-bit identifier 0x100.
  return ((full & mask) == (id & mask)) != inverted;
}

QList<CliFrameFilter> CliFrameFilter::ParseList(const QString& pText) {
  QList<CliFrameFilter> filters;
  for (const QString& item : pText.split(u',')) {
    qsizetype at = item.indexOf(u':');
    if (at < 0) at = item.indexOf(u'~');
    const QString idText = at < 0 ? QString() : item.left(at);
    const QString maskText = at < 0 ? QString() : item.mid(at + 1);
    if (!IsHexWord(idText) || !IsHexWord(maskText))
      throw CliUsageError(ResourceHandler.getResourceString(2451).arg(item));
    CliFrameFilter f;
    f.id = idText.toUInt(nullptr, 16);
    f.mask = maskText.toUInt(nullptr, 16);
    // A missing separator left idText empty and has thrown already, so at is a valid index.
    f.inverted = item.at(at) == u'~';
    if (idText.size() == 8) f.id |= 0x80000000u;  // eight digits: a 29-bit identifier, as candump reads it
    filters << f;
  }
  return filters;
}
