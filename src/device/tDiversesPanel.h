#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "can/tCANopenPEAK.h"

class tCANopenDMU;

// Outcome of one device access of the page "Diverses": result code (0 ok, 1 SDO abort, 2 driver
// refused, 3 no answer), the data (the answer's value, or the abort code) and the driver code.
struct tSdoOutcome {
  uint8_t result = SDO_OK;
  uint32_t data = 0;
  uint32_t canErr = 0;
  bool ok() const { return result == SDO_OK; }
};

// The bus side of the development page "Diverses": SDO read and write of any object of the node the
// device object addresses, the J1939 service switch, the raw frame, and the float/hex conversions.
// Index and subindex texts are hexadecimal ("$" + text); a text that does not convert raises the
// conversion error, an index from 0x10000 or a subindex from 0x100 the range error, before anything
// is sent.
class tDiversesPanel {
 public:
  explicit tDiversesPanel(tCANopenDMU& pDMU) : mDMU(pDMU) {}

  static uint16_t IndexOfText(const QString& pText);
  static uint8_t SubindexOfText(const QString& pText);

  tSdoOutcome Read(const QString& pIndex, const QString& pSubindex);
  // pValue: signed decimal, or hexadecimal after "$"; a download without size (command byte 0x22).
  tSdoOutcome WriteDecimal(const QString& pIndex, const QString& pSubindex, const QString& pValue);
  // The bit pattern of the float nearest to pFloat, as a download without size. Nothing is sent and
  // nothing returned when pFloat is not a number.
  std::optional<tSdoOutcome> WriteFloat(const QString& pIndex, const QString& pSubindex,
                                        const QString& pFloat);

  // Leaves J1939 operation: four awaited reads of 0x2000 with the service key's characters as
  // subindex, holding the bus for all four; the outcome is that of the fourth.
  tSdoOutcome SwitchJ1939ToServiceMode();

  // Sends one standard data frame: identifier hexadecimal 0..7FF, pDlc 0..8 data bytes, all eight byte
  // texts hexadecimal 0..FF (also those beyond pDlc). Returns the driver code of the write; conversion
  // and range errors raise before anything is sent.
  uint32_t SendRawFrame(const QString& pIdentifier, int pDlc, const QStringList& pBytes);

  // The 32-bit float whose bit pattern is the hexadecimal text, in its shortest decimal form.
  static QString FloatHexToDecimal(const QString& pHex);
  // The bit pattern of the 32-bit float nearest to the decimal text, as 8 hexadecimal digits.
  static QString DecimalToFloatHex(const QString& pDecimal);
  // Eight upper-case hexadecimal digits.
  static QString Hex8(uint32_t pValue);

 private:
  tCANopenDMU& mDMU;
};
