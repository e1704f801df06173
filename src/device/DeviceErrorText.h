#pragma once

#include <QString>
#include <cstdint>

class IPrompter;

// One line of text for a failed device access: 1 = text 170 and the SDO abort text of pData,
// 2 = the driver text of pCAN_ERR, 3 = text 171 and " %d !" with pNodeID. Any other result code
// raises "Unknown Errorcode!".
QString DeviceErrorText(uint8_t pResult, uint32_t pData, uint32_t pCAN_ERR, uint8_t pNodeID);

// The same text as a message with an OK button: information for an SDO abort (1), error for a
// driver failure (2) and a missing answer (3). Other result codes raise "Unknown Errorcode!".
void ShowDeviceError(IPrompter& pPrompter, uint8_t pResult, uint32_t pData, uint32_t pCAN_ERR,
                     uint8_t pNodeID);
