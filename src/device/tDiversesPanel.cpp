/*
 * Turns the page's texts into SDO accesses and raw CAN frames, and converts floats to and from
 * their bit patterns. An access converts and range-checks its texts first and then makes one call
 * on the device object; the result code, data and driver code come back in one tSdoOutcome. The
 * panel keeps no state besides the reference to the device object, which has to outlive it.
 */
#include "device/tDiversesPanel.h"

#include <bit>

#include "can/SdoValueText.h"
#include "common/NumberText.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

namespace {

// pEnd itself is out of range: with 0x100, 0xFF passes and 0x100 raises the error. The check sees
// the full 32 bits, so the callers' narrowing casts lose nothing; unchecked, 0x1234 would end up
// as subindex 0x34.
uint32_t Limited(uint32_t pValue, uint32_t pEnd) {
  if (pValue >= pEnd) throw eSendaro(DeviceCoding::RangeErrorText());
  return pValue;
}

}  // namespace

uint16_t tDiversesPanel::IndexOfText(const QString& pText) {
  return uint16_t(Limited(NumberText::HexValue(pText), 0x10000));
}

uint8_t tDiversesPanel::SubindexOfText(const QString& pText) {
  return uint8_t(Limited(NumberText::HexValue(pText), 0x100));
}

tSdoOutcome tDiversesPanel::Read(const QString& pIndex, const QString& pSubindex) {
  const uint8_t sub = SubindexOfText(pSubindex);
  const uint16_t index = IndexOfText(pIndex);
  tSdoOutcome o;
  o.result = mDMU.R_Object(index, sub, o.data, o.canErr);
  return o;
}

tSdoOutcome tDiversesPanel::WriteDecimal(const QString& pIndex, const QString& pSubindex,
                                         const QString& pValue) {
  tSdoOutcome o;
  o.data = NumberText::IntegerValue(pValue);
  const uint16_t index = IndexOfText(pIndex);
  const uint8_t sub = SubindexOfText(pSubindex);
  o.result = mDMU.W_Object(index, sub, o.data, o.canErr, 0);
  return o;
}

std::optional<tSdoOutcome> tDiversesPanel::WriteFloat(const QString& pIndex, const QString& pSubindex,
                                                      const QString& pFloat) {
  const std::optional<float> value = NumberText::FloatValue(pFloat);
  if (!value) return std::nullopt;
  tSdoOutcome o;
  // The object receives the float's bits, not a rounded integer: 1.0 goes out as 0x3F800000.
  o.data = std::bit_cast<uint32_t>(*value);
  const uint16_t index = IndexOfText(pIndex);
  const uint8_t sub = SubindexOfText(pSubindex);
  o.result = mDMU.RW_Object(atWrite, index, sub, o.data, o.canErr, 0);
  return o;
}

tSdoOutcome tDiversesPanel::SwitchJ1939ToServiceMode() {
  const auto& key = mDMU.accessCodes().J1939ServiceKey;
  tSdoOutcome o;
  for (int i = 0; i < 4; ++i) {
    // A fresh outcome for each read keeps data of the one before out of it. The loop goes on
    // whatever a read returned, so an abort on one character does not end the sequence.
    o = tSdoOutcome{};
    o.result = mDMU.R_Object(0x2000, uint8_t(key[std::size_t(i)]), o.data, o.canErr);
  }
  return o;
}

uint32_t tDiversesPanel::SendRawFrame(const QString& pIdentifier, int pDlc, const QStringList& pBytes) {
  CanMsg msg;
  msg.Id = Limited(NumberText::HexValue(pIdentifier), 0x800);
  msg.MsgType = MSGTYPE_STANDARD;
  // A negative pDlc fails here as well: the cast turns -1 into 0xFFFFFFFF, far above 8.
  msg.Len = uint8_t(Limited(uint32_t(pDlc), 9));
  for (int i = 0; i < 8; ++i) msg.Data[i] = uint8_t(Limited(NumberText::HexValue(pBytes.value(i)), 0x100));
  return mDMU.WriteFrame(msg);
}

QString tDiversesPanel::FloatHexToDecimal(const QString& pHex) {
  return FloatBitsToText(NumberText::HexValue(pHex));
}

QString tDiversesPanel::DecimalToFloatHex(const QString& pDecimal) {
  return Hex8(std::bit_cast<uint32_t>(NumberText::FloatValueOrError(pDecimal)));
}

QString tDiversesPanel::Hex8(uint32_t pValue) {
  return QStringLiteral("%1").arg(pValue, 8, 16, QLatin1Char('0')).toUpper();
}
