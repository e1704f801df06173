#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "canopen/DcfDocument.h"
#include "device/ConfigObjects.h"

class tCANopenDMU;

// Reads the configuration of the connected, identified transmitter: every object of its type's list
// (ConfigObjects) that the device has, with the program's data types and access, the identity
// (0x1018) and the node ID and bit rate as the program knows them. A read that fails (anything but
// "object/sub-index does not exist") fails the whole read: a value not read is never in a file.
class TransmitterConfigReader {
 public:
  struct tFailure {
    uint16_t index = 0;
    uint8_t subindex = 0;
    uint8_t result = 0;  // 1 SDO abort, 2 driver refused, 3 no answer in time
    uint32_t data = 0;   // the abort code after an abort
    uint32_t canErr = 0;
  };

  explicit TransmitterConfigReader(tCANopenDMU& pDMU) : mDMU(pDMU) {}

  // False with Failure() when a read failed. The device must be identified (eSendaro otherwise).
  bool Read(DcfDocument& pDocument, bool pWithAdjustment, int pBitRateKbit);
  const tFailure& Failure() const { return mFailure; }

 private:
  // 0 answered, 1 absent, 2 failed (mFailure set).
  int ReadOne(uint16_t pIndex, uint8_t pSub, uint32_t& pData);
  bool Add(DcfDocument& pDocument, uint16_t pIndex, uint8_t pSub, uint16_t pType, const QString& pAccess,
           bool* pPresent = nullptr, uint32_t* pValue = nullptr);

  tCANopenDMU& mDMU;
  tFailure mFailure;
};
