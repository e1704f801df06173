#pragma once

#include <QString>
#include <cstdint>

// The message of a failed connect or pressure reading: which node, why (no answer, an SDO abort with its
// code and name, the adapter) and what to try next, in the window's language.
class tDeviceFailureText {
 public:
  // A connect whose identification failed. pCAN_ERR is the driver's code (0: the request went out),
  // pAbortCode the abort code of a refused request (0: no answer came).
  static QString ConnectFailed(uint8_t pNode, const QString& pBitrate, uint32_t pCAN_ERR,
                               uint32_t pAbortCode);
  // A failed pressure reading with the result code of the access (1 abort, 2 driver, 3 no answer).
  static QString ReadingFailed(uint8_t pNode, uint8_t pResult, uint32_t pAbortCode, uint32_t pCAN_ERR,
                               uint16_t pTimeoutMs);
  // "0x06020000 (OBJECT_DOES_NOT_EXIST)": an abort by its code and its name.
  static QString Abort(uint32_t pAbortCode);
};
