/*
 * Words device failures for the user: each function picks a resource text by the cause and fills
 * in the node, the code and its decoded name. Nothing is kept between calls, so the caller has to
 * pass the codes of the access that failed.
 */
#include "tDeviceFailureText.h"

#include "can/tCANopenPEAK.h"
#include "common/TResourceHandler.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

QString Code(uint32_t pAbortCode) {
  // Pads to eight hex digits, so 0x800000A gives "0x0800000A". The prefix is added after toUpper()
  // and keeps its small x.
  return QStringLiteral("0x") + QStringLiteral("%1").arg(pAbortCode, 8, 16, QLatin1Char('0')).toUpper();
}

// The search's menu entry, where the user finds the nodes on the bus.
QString SearchEntry() {
  return T(250).remove(QLatin1Char('&'));
}

}  // namespace

QString tDeviceFailureText::Abort(uint32_t pAbortCode) {
  return Code(pAbortCode) + QStringLiteral(" (") + tCANopenPEAK::DecodeSDOAbortCode(pAbortCode) +
         QLatin1Char(')');
}

QString tDeviceFailureText::ConnectFailed(uint8_t pNode, const QString& pBitrate, uint32_t pCAN_ERR,
                                          uint32_t pAbortCode) {
  // The driver code is tested first: if the request never went out, an abort code cannot be the
  // node's answer to it.
  if (pCAN_ERR != 0) return T(532).arg(pNode).arg(tCANopenPEAK::DecodePEAKError(pCAN_ERR));
  if (pAbortCode != 0)
    return T(531).arg(pNode).arg(Code(pAbortCode), tCANopenPEAK::DecodeSDOAbortCode(pAbortCode),
                                 SearchEntry());
  return T(530).arg(pNode).arg(pBitrate, SearchEntry());
}

QString tDeviceFailureText::ReadingFailed(uint8_t pNode, uint8_t pResult, uint32_t pAbortCode,
                                          uint32_t pCAN_ERR, uint16_t pTimeoutMs) {
  switch (pResult) {
    case SDO_ABORT:
      return T(534).arg(pNode).arg(Code(pAbortCode), tCANopenPEAK::DecodeSDOAbortCode(pAbortCode));
    case SDO_DRIVER_ERROR:
      return T(535).arg(pNode).arg(tCANopenPEAK::DecodePEAKError(pCAN_ERR));
    // Takes no answer and any other result code alike.
    default:
      return T(533).arg(pNode).arg(pTimeoutMs);
  }
}
