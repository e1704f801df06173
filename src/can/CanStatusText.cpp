/*
 * Builds the status text by clearing each recognised part from a working copy of the code. The
 * handle field must go first, because its codes share bits with single-bit entries of the main
 * table. Whatever is left at the end is printed as hex.
 */
#include "can/CanStatusText.h"

#include <QStringList>

#include "can/CanMsg.h"
#include "common/TResourceHandler.h"

namespace {

struct StatusText {
  uint32_t code;
  int id;
};

// One entry per part; 0x0004 and 0x0008 share their text.
constexpr StatusText kTexts[] = {
    {CAN_ERR_XMTFULL, 1611},  {CAN_ERR_OVERRUN, 1612},      {CAN_ERR_BUSLIGHT, 1613},
    {CAN_ERR_BUSHEAVY, 1613}, {CAN_ERR_BUSOFF, 1614},       {CAN_ERR_QRCVEMPTY, 1615},
    {CAN_ERR_QOVERRUN, 1616}, {CAN_ERR_QXMTFULL, 1617},     {CAN_ERR_REGTEST, 1618},
    {CAN_ERR_NOVXD, 1619},    {CAN_ERR_HWINUSE, 1620},      {CAN_ERR_NETINUSE, 1621},
    {CAN_ERR_RESOURCE, 1625}, {CAN_ERR_ILLPARAMTYPE, 1626}, {CAN_ERR_ILLPARAMVAL, 1627},
};

constexpr uint32_t kHandleField = 0x1C00;
constexpr StatusText kHandleTexts[] = {
    {CAN_ERR_ILLHW, 1622}, {CAN_ERR_ILLNET, 1623}, {CAN_ERR_ILLCLIENT, 1624}};

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

}  // namespace

QString CanStatusText(uint32_t pCode) {
  if (pCode == CAN_ERR_OK) return T(1610);
  QStringList parts;
  uint32_t rest = pCode;
  for (const StatusText& h : kHandleTexts) {
    // Compared as a whole field: 0x1400 gives text 1622 alone, since clearing the field keeps its
    // 0x0400 bit from adding 1620 below.
    if ((pCode & kHandleField) == h.code) {
      parts << T(h.id);
      rest &= ~kHandleField;
    }
  }
  for (const StatusText& t : kTexts) {
    if ((rest & t.code) == 0) continue;
    // 0x000C matches two entries with the same text, which appears once.
    if (!parts.contains(T(t.id))) parts << T(t.id);
    rest &= ~t.code;
  }
  if (rest != 0)
    parts << T(1628).arg(QString::number(rest, 16).toUpper().rightJustified(4, QLatin1Char('0')));
  return parts.join(QStringLiteral(", "));
}
