#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "can/BitTiming.h"
#include "can/CanMsg.h"

enum tSDOAccessType : uint8_t { atWrite = 0, atRead = 1 };

// SDO result codes of every device access.
constexpr uint8_t SDO_OK = 0;
constexpr uint8_t SDO_ABORT = 1;
constexpr uint8_t SDO_DRIVER_ERROR = 2;
constexpr uint8_t SDO_TIMEOUT = 3;
constexpr uint8_t SDO_MEMORY_NOT_OFFERED = 255;

// Driver code given with result 2 when an exchange was started while another one was still waiting for
// its answer: the request was not sent (the bus serves one exchange at a time, see tBusExchange).
constexpr uint32_t CAN_ERR_EXCHANGE_RUNNING = 0x10000;

// The CANopen master: opens and closes the adapter, sends NMT and SYNC, and performs expedited SDO
// transfers against one node (mNodeID). Every wait for an answer runs on a monotonic clock, tests its
// time-out even while other frames keep arriving, and sleeps in the driver's timed read.
class tCANopenPEAK {
 public:
  tCANopenPEAK();
  virtual ~tCANopenPEAK();

  uint8_t mNodeID = 0;
  uint8_t mBitrate = 0;  // recorded by the owner; the master itself never reads it
  uint16_t mTimeout = 150;
  // Called before every SDO exchange when set: a long procedure (the device search) lets the window
  // take its turn there and may stop between two exchanges by throwing.
  std::function<void()> mBeforeExchange;

  virtual uint32_t Init(uint8_t pBaudratenindex, uint8_t pHWType, uint16_t pAdresse, uint8_t pIRQ);
  virtual uint32_t Close();
  uint32_t Status();

  uint32_t StartNode();
  uint32_t StopNode();
  uint32_t EnterPreOperational();
  uint32_t ResetNode();
  uint32_t ResetCommunication();
  uint32_t SYNC();

  uint8_t RW_Object(tSDOAccessType pSDOAccessType, uint16_t pIndex, uint8_t pSubindex, uint32_t& pData,
                    uint32_t& pCAN_ERR, uint8_t pLen);
  // The size the last answered upload indicated: 1..4 bytes, or 0 when its command byte gave none
  // (0x42). 0 as well after a download, an abort, a failure or a time-out.
  uint8_t LastAnswerSize() const { return mLastAnswerSize; }
  uint8_t StoreParameters(uint32_t& pData, uint32_t& pCAN_ERR);
  uint8_t RestoreParameters(uint32_t& pData, uint32_t& pCAN_ERR);

  static QString DecodeSDOAbortCode(uint32_t SDOAbortCode);
  static QString DecodePEAKError(uint32_t ErrorCode);

  // Raw frame access for the services that speak their own protocols (bootloader, LSS, raw frames).
  uint32_t WriteFrame(CanMsg& msg);
  uint32_t ReadFrame(CanMsg& msg);
  // Reads frames until one satisfies matches (true) or more than timeoutMs have passed (false).
  // Frames that do not match are dropped. A wait started inside another exchange's wait reads nothing
  // and returns false at once (the frames belong to the other exchange).
  bool WaitForFrame(const std::function<bool(const CanMsg&)>& matches, uint32_t timeoutMs, CanMsg& out);

  // Another exchange is running, or an operation holds the bus: a timer tick skips its turn.
  static bool BusBusy();

 protected:
  uint32_t SendNMT(uint8_t command);

 private:
  uint8_t mLastAnswerSize = 0;
  bool WaitForFrameInExchange(const std::function<bool(const CanMsg&)>& matches, uint32_t timeoutMs,
                              CanMsg& out);
};
