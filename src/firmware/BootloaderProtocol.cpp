/*
 * Sends a request to the bootloader and waits for the answer that fits it. The four public methods
 * only build the request bytes and unpack the answer; sending, filtering and the time-out are
 * shared in one exchange, which handles one request at a time.
 */
#include "firmware/BootloaderProtocol.h"

#include <chrono>

uint8_t tBootloaderProtocol::Exchange(uint32_t pId, const uint8_t* pData, uint8_t pLen, uint32_t pAnswerId,
                                      uint8_t pMinLen, uint8_t pMaxLen, CanMsg& pAnswer, uint32_t& pCAN_ERR) {
  // Only frames that arrive after this request count: a late answer to an earlier one is dropped.
  const auto listening = mCAN.Listen();
  CanMsg request;
  request.Id = pId;
  request.MsgType = MSGTYPE_EXTENDED;
  request.Len = pLen;
  // Read requests pass a null pData with length 0, so the loop never touches it.
  for (uint8_t i = 0; i < pLen; ++i) request.Data[i] = pData[i];
  pCAN_ERR = mCAN.WriteFrame(request);
  if (pCAN_ERR != CAN_ERR_OK) return SDO_DRIVER_ERROR;

  const bool answered = mCAN.WaitForFrame(
      [&](const CanMsg& m) {
        // Acknowledgements and read answers share an identifier, so the length range tells them
        // apart: 0 for the one, 5 to 8 for a control read.
        return (m.MsgType & (MSGTYPE_EXTENDED | MSGTYPE_RTR)) == MSGTYPE_EXTENDED && m.Id == pAnswerId &&
               m.Len >= pMinLen && m.Len <= pMaxLen;
      },
      cTimeoutMs, pAnswer);
  return answered ? SDO_OK : SDO_TIMEOUT;
}

// Pointer 0x012345 goes out as 45 23 01; bits above the 24th are dropped.
uint8_t tBootloaderProtocol::SetControlByte(uint32_t pPointer, uint8_t pControlByte, uint32_t& pCAN_ERR) {
  const uint8_t data[8] = {uint8_t(pPointer),
                           uint8_t(pPointer >> 8),
                           uint8_t(pPointer >> 16),
                           0x00,
                           pControlByte,
                           0x00,
                           0x00,
                           0x00};
  CanMsg answer;
  return Exchange(cIdSetControl, data, 8, cIdControlAnswer, 0, 0, answer, pCAN_ERR);
}

uint8_t tBootloaderProtocol::GetControlByte(uint32_t& pPointer, uint8_t& pControlByte, uint32_t& pCAN_ERR) {
  CanMsg answer;
  // At least five bytes are required because the control byte is read from Data[4].
  const uint8_t rc = Exchange(cIdGetControl, nullptr, 0, cIdControlAnswer, 5, 8, answer, pCAN_ERR);
  if (rc == SDO_OK) {
    pPointer = uint32_t(answer.Data[0]) | uint32_t(answer.Data[1]) << 8 | uint32_t(answer.Data[2]) << 16;
    pControlByte = answer.Data[4];
  }
  return rc;
}

uint8_t tBootloaderProtocol::SetDataBytes(const uint8_t (&pData)[8], uint32_t& pCAN_ERR) {
  CanMsg answer;
  return Exchange(cIdSetData, pData, 8, cIdDataAnswer, 0, 0, answer, pCAN_ERR);
}

uint8_t tBootloaderProtocol::GetDataBytes(uint8_t (&pData)[8], uint32_t& pCAN_ERR) {
  CanMsg answer;
  const uint8_t rc = Exchange(cIdGetData, nullptr, 0, cIdDataAnswer, 8, 8, answer, pCAN_ERR);
  // The caller's buffer is filled only after a full eight-byte answer; on an error it keeps its
  // old contents, so the return code must be checked first.
  if (rc == SDO_OK)
    for (int i = 0; i < 8; ++i) pData[i] = answer.Data[i];
  return rc;
}
