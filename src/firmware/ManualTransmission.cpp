/*
 * Turns the panel's texts and button clicks into single calls on mProtocol, and the returned
 * status into one line of text. Input passes through HexOfText before the protocol is called. Each
 * click then splits three ways: SDO_OK gives the values read or an acknowledgement,
 * SDO_DRIVER_ERROR gives the decoded CAN error, and every other status shares one fixed text.
 */
#include "firmware/ManualTransmission.h"

#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

namespace {

// The lines of the manual transmission, in the window's language.
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// A hexadecimal edit box is read as "$" + its text, as a signed number of pBits bits.
uint64_t HexOfText(const QString& pText, int pBits) {
  const QString digits = pText.startsWith(u'$') ? pText.mid(1) : pText;
  // At most one digit per four bits is accepted, 8 for an address and 16 for data, so the
  // conversion below cannot overflow. Empty text, or "$" alone, is rejected.
  bool ok = !digits.isEmpty() && digits.size() <= pBits / 4;
  for (QChar c : digits)
    ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'));
  if (!ok) throw eSendaro(ResourceHandler.getResourceString(1035).arg(digits));
  return digits.toULongLong(nullptr, 16);
}

QString Hex(uint64_t pValue, int pDigits) {
  return QStringLiteral("%1").arg(pValue, pDigits, 16, QLatin1Char('0')).toUpper();
}

QString DriverText(uint32_t pCAN_ERR) {
  return QLatin1Char(' ') + tCANopenPEAK::DecodePEAKError(pCAN_ERR);
}

}  // namespace

uint32_t tManualTransmission::AddressOfText(const QString& pText) {
  // Eight digits are accepted although 24 bits are kept: "$FF000200" gives 0x000200.
  return uint32_t(HexOfText(pText, 32) & 0xFFFFFF);
}

uint64_t tManualTransmission::DataOfText(const QString& pText) {
  return HexOfText(pText, 64);
}

QString tManualTransmission::GetControlByteClick() {
  uint32_t pointer = 0, canErr = 0;
  uint8_t control = 0;
  switch (mProtocol.GetControlByte(pointer, control, canErr)) {
    case SDO_OK:
      return QStringLiteral(" Control-Byte: Adr. $") + Hex(pointer, 6) + QStringLiteral("  Status $") +
             Hex(control, 2);
    case SDO_DRIVER_ERROR:
      return DriverText(canErr);
    default:
      return T(576);
  }
}

QString tManualTransmission::SetControlByteClick(const QString& pAddressText, uint8_t pControlBits) {
  const uint32_t pointer = AddressOfText(pAddressText);
  uint32_t canErr = 0;
  switch (mProtocol.SetControlByte(pointer, pControlBits, canErr)) {
    case SDO_OK:
      return T(575);
    case SDO_DRIVER_ERROR:
      return DriverText(canErr);
    default:
      return T(576);
  }
}

QString tManualTransmission::GetDataBytesClick() {
  uint8_t data[8] = {};
  uint32_t canErr = 0;
  switch (mProtocol.GetDataBytes(data, canErr)) {
    case SDO_OK: {
      QString line = QStringLiteral(" Data: ");
      // Bytes appear in transfer order, so a number sent as "0102" would read "02 01 00 ..." here.
      for (uint8_t b : data) line += Hex(b, 2) + QLatin1Char(' ');
      return line;
    }
    case SDO_DRIVER_ERROR:
      return DriverText(canErr);
    default:
      return T(591);
  }
}

QString tManualTransmission::SetDataBytesClick(const QString& pDataText) {
  const uint64_t value = DataOfText(pDataText);
  uint8_t data[8];
  // Lowest byte first, whatever the host's byte order: "0102" gives data[0] = 0x02, data[1] = 0x01
  // and zeros after that.
  for (int i = 0; i < 8; ++i) data[i] = uint8_t(value >> (8 * i));
  uint32_t canErr = 0;
  switch (mProtocol.SetDataBytes(data, canErr)) {
    case SDO_OK:
      return T(590);
    case SDO_DRIVER_ERROR:
      return DriverText(canErr);
    default:
      return T(591);
  }
}
