#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "can/BitTiming.h"
#include "can/CanMsg.h"

class tCanBus;
class tFrameListener;

enum tSDOAccessType : uint8_t { atWrite = 0, atRead = 1 };

// SDO result codes of every device access.
constexpr uint8_t SDO_OK = 0;
constexpr uint8_t SDO_ABORT = 1;
constexpr uint8_t SDO_DRIVER_ERROR = 2;
constexpr uint8_t SDO_TIMEOUT = 3;
constexpr uint8_t SDO_MEMORY_NOT_OFFERED = 255;

// The CANopen master: opens and closes the adapter, sends NMT and SYNC, and performs expedited SDO
// transfers against one node (mNodeID). Its exchanges run on the caller's thread through the process's
// bus (tCanBus): each takes only the answer to its own request, ends at its deadline whatever the bus
// carries, and ends with a "cancelled" result (result 2, driver code CAN_ERR_CANCELLED) once the running
// job was cancelled, so that a cancelled step sends nothing more.
class tCANopenPEAK {
 public:
  tCANopenPEAK();
  virtual ~tCANopenPEAK();

  uint8_t mNodeID = 0;
  uint8_t mBitrate = 0;  // recorded by the owner; the master itself never reads it
  uint16_t mTimeout = 150;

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
  // Frames are only received while a listen scope is open: the first frame written inside it starts the
  // collection, so that ReadFrame and WaitForFrame see only frames that arrived after a request of
  // this scope. With a filter, only the frames it accepts are kept.
  class ListenScope {
   public:
    ~ListenScope();
    ListenScope(ListenScope&&) = delete;

   private:
    friend class tCANopenPEAK;
    explicit ListenScope(tCANopenPEAK& master);
    tCANopenPEAK& mMaster;
    std::unique_ptr<tFrameListener> mPrevious;
  };
  // fromNow: collect from now on, not only from the first frame written.
  [[nodiscard]] std::unique_ptr<ListenScope> Listen(std::function<bool(const CanMsg&)> filter = {},
                                                    bool fromNow = false);
  // Frames the open listen scope left out because it was full.
  uint64_t DroppedFrames() const;
  uint32_t WriteFrame(CanMsg& msg);
  // The oldest frame collected by the open listen scope, without waiting; CAN_ERR_QRCVEMPTY when none.
  uint32_t ReadFrame(CanMsg& msg);
  // Takes collected frames until one satisfies matches (true) or timeoutMs have passed or the job was
  // cancelled (false). Frames that do not match are dropped. Without a listen scope: false at once.
  bool WaitForFrame(const std::function<bool(const CanMsg&)>& matches, uint32_t timeoutMs, CanMsg& out);

 protected:
  uint32_t SendNMT(uint8_t command);

 private:
  tCanBus& bus() const;

  uint8_t mLastAnswerSize = 0;
  std::unique_ptr<tFrameListener> mListener;  // of the innermost open listen scope
};
