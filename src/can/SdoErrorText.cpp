#include "can/SdoErrorText.h"

#include "can/tCANopenPEAK.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

QString SdoErrorText(uint8_t pErrorCode, uint32_t pData, uint32_t pCAN_ERR, uint8_t pNodeID) {
  switch (pErrorCode) {
    case SDO_ABORT:
      return ResourceHandler.getResourceString(170) + tCANopenPEAK::DecodeSDOAbortCode(pData);
    case SDO_DRIVER_ERROR:
      return tCANopenPEAK::DecodePEAKError(pCAN_ERR);
    case SDO_TIMEOUT:
      return ResourceHandler.getResourceString(171) + QString::asprintf(" %d !", pNodeID);
    default:
      throw eSendaro(QStringLiteral("Unknown Errorcode!"));
  }
}
