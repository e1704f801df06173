#pragma once

#include <cstdint>

#include "can/tCANopenPEAK.h"

// Mode bits of the bootloader's control byte.
constexpr uint8_t cbWRITE_UNLOCK = 0x01;  // permits writing and erasing
constexpr uint8_t cbERASE_ONLY = 0x02;    // erase without writing
constexpr uint8_t cbAUTO_ERASE = 0x04;    // erase a flash row before writing it
constexpr uint8_t cbAUTO_INC = 0x08;      // advance the pointer after each data frame
constexpr uint8_t cbACK = 0x10;           // acknowledge every set request

// Control bytes of the programming sequence: writing and reading back.
constexpr uint8_t cbProgram = cbWRITE_UNLOCK | cbAUTO_ERASE | cbAUTO_INC | cbACK;  // 0x1D
constexpr uint8_t cbVerify = cbAUTO_ERASE | cbAUTO_INC | cbACK;                    // 0x1C

// The four request-and-answer exchanges with a transmitter's CAN bootloader: 29-bit data frames sent
// and read directly through the driver. Each returns 0 (answered), 2 (the driver refused the send;
// its status in pCAN_ERR) or 3 (no fitting answer within cTimeoutMs). Frames that do not fit the
// awaited answer are dropped; the wait ends at its time-out even while such frames keep arriving.
//
// Answers carry no sequence number, so a late answer must not be taken for the next request's: frames
// already queued are dropped before each request, and an answer fits only with the identifier and the
// length of its kind (an acknowledgement has no data, a read answer carries what it reads).
class tBootloaderProtocol {
 public:
  static constexpr uint32_t cTimeoutMs = 100;

  static constexpr uint32_t cIdSetControl = 0x00000004;
  static constexpr uint32_t cIdSetData = 0x00000005;
  static constexpr uint32_t cIdGetControl = 0x00000006;
  static constexpr uint32_t cIdGetData = 0x00000007;
  static constexpr uint32_t cIdControlAnswer = 0x10000004;
  static constexpr uint32_t cIdDataAnswer = 0x10000005;

  explicit tBootloaderProtocol(tCANopenPEAK& pCAN) : mCAN(pCAN) {}

  // Pointer (24 bit, little-endian in bytes 0..2) and control byte (byte 4); awaits the acknowledgement.
  uint8_t SetControlByte(uint32_t pPointer, uint8_t pControlByte, uint32_t& pCAN_ERR);
  // Reads the device's pointer and control byte.
  uint8_t GetControlByte(uint32_t& pPointer, uint8_t& pControlByte, uint32_t& pCAN_ERR);
  // Writes eight bytes at the device's pointer; awaits the acknowledgement.
  uint8_t SetDataBytes(const uint8_t (&pData)[8], uint32_t& pCAN_ERR);
  // Reads eight bytes at the device's pointer.
  uint8_t GetDataBytes(uint8_t (&pData)[8], uint32_t& pCAN_ERR);

  tCANopenPEAK& master() { return mCAN; }

 private:
  // Drops the frames already queued, sends the request and waits for the answer with pAnswerId and a
  // length from pMinLen to pMaxLen.
  uint8_t Exchange(uint32_t pId, const uint8_t* pData, uint8_t pLen, uint32_t pAnswerId, uint8_t pMinLen,
                   uint8_t pMaxLen, CanMsg& pAnswer, uint32_t& pCAN_ERR);

  tCANopenPEAK& mCAN;
};
