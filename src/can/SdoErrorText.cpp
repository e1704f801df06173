/*
 * Words a failed SDO access or driver call for the user, choosing the source of the text by the
 * kind of failure.
 */
#include "can/SdoErrorText.h"

#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

QString SdoErrorText(uint8_t pErrorCode, uint32_t pData, uint32_t pCAN_ERR, uint8_t pNodeID) {
  switch (pErrorCode) {
    case SDO_ABORT:
      return ResourceHandler.getResourceString(170) + tCANopenPEAK::DecodeSDOAbortCode(pData);
    case SDO_DRIVER_ERROR:
      return DriverFailureText(pCAN_ERR);
    case SDO_TIMEOUT:
      return ResourceHandler.getResourceString(171) + QString::asprintf(" %d !", pNodeID);
    default:
      throw eSendaro(QStringLiteral("Unknown Errorcode!"));
  }
}

QString DriverFailureText(uint32_t pCAN_ERR) {
  QString text = tCANopenPEAK::DecodePEAKError(pCAN_ERR);
  const QString detail = PcanDriver::process().lastErrorText();
  // The detail comes from the process-wide driver, not from pCAN_ERR; it is left out when empty or
  // already part of the decoded text.
  if (!detail.isEmpty() && !text.contains(detail)) text += QLatin1Char('\n') + detail;
  return text;
}
