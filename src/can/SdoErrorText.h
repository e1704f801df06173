#pragma once

#include <QString>
#include <cstdint>

// One line of text for a failed device access: 1 = text 170 and the SDO abort text of pData,
// 2 = the driver text of pCAN_ERR, 3 = text 171 and " %d !" with the node ID. Any other result
// (0 included) raises "Unknown Errorcode!".
QString SdoErrorText(uint8_t pErrorCode, uint32_t pData, uint32_t pCAN_ERR, uint8_t pNodeID);

// The driver text of pCAN_ERR, followed by the driver library's own explanation of its last refusal
// where it gives one (the interface went down, the bus is off: what happened and what to run).
QString DriverFailureText(uint32_t pCAN_ERR);
