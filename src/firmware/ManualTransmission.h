#pragma once

#include <QString>
#include <cstdint>

#include "firmware/BootloaderProtocol.h"

// The "Manual Transmission" panel of the page "Bootloader": each button runs one bootloader exchange
// and gives one result line for MemoResult (beginning with a blank; the memo adds the time stamp).
// The address and data texts are hexadecimal; a text that is not raises eSendaro with the conversion
// message before anything is sent.
class tManualTransmission {
 public:
  explicit tManualTransmission(tBootloaderProtocol& pProtocol) : mProtocol(pProtocol) {}

  QString GetControlByteClick();
  // pAddressText keeps its lower 24 bits; pControlBits is the sum of the ticked control bits.
  QString SetControlByteClick(const QString& pAddressText, uint8_t pControlBits);
  QString GetDataBytesClick();
  // Data byte 0 = bits 0-7 of the 64-bit number, ... byte 7 = bits 56-63.
  QString SetDataBytesClick(const QString& pDataText);

  // The conversions of the two edit boxes.
  static uint32_t AddressOfText(const QString& pText);
  static uint64_t DataOfText(const QString& pText);

 private:
  tBootloaderProtocol& mProtocol;
};
