/*
 * Words a failed device access and shows it through the prompter. The text is built before the
 * prompter is called, so a result code that raises an error brings up no message.
 */
#include "device/DeviceErrorText.h"

#include "can/SdoErrorText.h"
#include "can/tCANopenPEAK.h"
#include "common/IPrompter.h"

QString DeviceErrorText(uint8_t pResult, uint32_t pData, uint32_t pCAN_ERR, uint8_t pNodeID) {
  return SdoErrorText(pResult, pData, pCAN_ERR, pNodeID);
}

void ShowDeviceError(IPrompter& pPrompter, uint8_t pResult, uint32_t pData, uint32_t pCAN_ERR,
                     uint8_t pNodeID) {
  const QString text = DeviceErrorText(pResult, pData, pCAN_ERR, pNodeID);  // raises for unknown codes
  pPrompter.message(pResult == SDO_ABORT ? IPrompter::Kind::Information : IPrompter::Kind::Error, text,
                    IPrompter::Ok);
}
