/*
 * Reads and writes the two calibration registers of a transmitter byte by byte, and fetches the
 * signal and resets the device so that a calibration can use them. The named ZS, FS, KA and KB
 * methods only choose a register; ReadInteger, WriteInteger, ReadFloat and WriteFloat hold the
 * byte layout for each device type. Register transfers report failure by returning false without a
 * message, while ReadFieldValue and ActivateRegisters also show the reason through mPrompter. A
 * type from the wrong family raises an error.
 */
#include "calibration/CalibrationRegisters.h"

#include <bit>

#include "calibration/CalibrationTexts.h"
#include "common/IPrompter.h"
#include "common/Utils.h"
#include "common/eSendaro.h"
#include "common/tCancelToken.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

namespace {

QString NotAllowedType() {
  return QStringLiteral("Nicht erlaubter DMU-Typ!");
}

// First subindex (least significant byte) of KA and KB in 0x20FF.
constexpr uint8_t kSubKA = 65;
constexpr uint8_t kSubKB = 69;

}  // namespace

// Types in neither group get None, which the read and write methods answer with an error.
tRegisterFamily RegisterFamilyOf(tDMUType pType) {
  if (IsTXAFamily(pType) || pType == dtM7X) return tRegisterFamily::Integer;
  if (IsTXBFamily(pType)) return tRegisterFamily::Float;
  return tRegisterFamily::None;
}

bool tCalibrationRegisters::ReadInteger(bool pSpan, int32_t& pValue) {
  const tDMUType t = mDMU.DMUType();
  uint32_t err = 0, high = 0, low = 0;
  if (IsTXAFamily(t)) {
    // Unsigned 16 bit: 20FE/13 (ZS) or 15 (FS) holds the high byte, the next subindex the low byte.
    const uint8_t sub = pSpan ? 15 : 13;
    // Each subindex carries one byte, so a larger answer counts as a failed read instead of
    // spilling into the other byte. High 0x9C and low 0x40 give 0x9C40, which is 40000.
    if (mDMU.R_Object(0x20FE, sub, high, err) != SDO_OK || high > 0xFF) return false;
    if (mDMU.R_Object(0x20FE, uint8_t(sub + 1), low, err) != SDO_OK || low > 0xFF) return false;
    pValue = int32_t(high << 8 | low);
    return true;
  }
  if (t == dtM7X) {
    // Signed 16 bit: 20FE/118 (ZS) or 120 (FS) holds the low byte, the next subindex the high byte.
    const uint8_t sub = pSpan ? 120 : 118;
    if (mDMU.R_Object(0x20FE, sub, low, err) != SDO_OK || low > 0xFF) return false;
    if (mDMU.R_Object(0x20FE, uint8_t(sub + 1), high, err) != SDO_OK || high > 0xFF) return false;
    // The cast through int16_t restores the sign: low 0xFE and high 0xFF form 0xFFFE, which
    // becomes -2.
    pValue = int16_t(uint16_t(high << 8 | low));
    return true;
  }
  throw eSendaro(NotAllowedType());
}

// False after the first byte was sent can leave the register with one new and one old byte, so its
// content must then be treated as unknown.
bool tCalibrationRegisters::WriteInteger(bool pSpan, int32_t pValue) {
  const tDMUType t = mDMU.DMUType();
  uint32_t err = 0;
  // Asked before the new scope begins, because the fresh token set there hides the job's own
  // cancellation. A job already cancelled therefore sends nothing.
  if (tCancelToken::CurrentCancelled()) return false;
  const tCancelToken whole;  // a register begun is written to its last byte, also when the job is cancelled
  const tCancelToken::Scope scope(&whole);
  if (IsTXAFamily(t)) {
    // Checked before the first byte goes out, so a refused value leaves the register as it was.
    if (pValue < 0 || pValue > 0xFFFF) throw eSendaro(DeviceCoding::RangeErrorText());
    const uint8_t sub = pSpan ? 15 : 13;
    uint32_t high = uint32_t(pValue) >> 8, low = uint32_t(pValue) & 0xFF;
    if (mDMU.W_Object(0x20FE, sub, high, err, 0) != SDO_OK) return false;
    return mDMU.W_Object(0x20FE, uint8_t(sub + 1), low, err, 0) == SDO_OK;
  }
  if (t == dtM7X) {
    if (pValue < -32768 || pValue > 32767) throw eSendaro(DeviceCoding::RangeErrorText());
    const uint8_t adr = pSpan ? 120 : 118;
    const uint16_t bits = uint16_t(int16_t(pValue));
    // Writing goes through flash addresses with the same numbers as the subindexes ReadInteger
    // uses, low byte first. For -2 in ZS, 0xFE goes to 118 and 0xFF to 119.
    if (mDMU.WriteMemory(mtFLASH, adr, uint8_t(bits & 0xFF), err) != SDO_OK) return false;
    return mDMU.WriteMemory(mtFLASH, uint8_t(adr + 1), uint8_t(bits >> 8), err) == SDO_OK;
  }
  throw eSendaro(NotAllowedType());
}

bool tCalibrationRegisters::ReadFloat(uint8_t pFirstSub, float& pValue) {
  if (!IsTXBFamily(mDMU.DMUType())) throw eSendaro(NotAllowedType());
  // Read from the most significant byte down and assembled most significant first.
  uint32_t bits = 0, err = 0;
  // For KA holding 15.5, whose bits are 0x41780000, subindex 68 gives 0x41, 67 gives 0x78 and the
  // other two give 0.
  for (int i = 3; i >= 0; --i) {
    uint32_t byte = 0;
    if (mDMU.R_Object(0x20FF, uint8_t(pFirstSub + i), byte, err) != SDO_OK || byte > 0xFF) return false;
    bits = bits << 8 | byte;
  }
  // pValue is set only when all four bytes were read, so a broken read never yields a mixed
  // number.
  pValue = std::bit_cast<float>(bits);
  return true;
}

bool tCalibrationRegisters::WriteFloat(uint8_t pFirstSub, float pValue) {
  if (!IsTXBFamily(mDMU.DMUType())) throw eSendaro(NotAllowedType());
  const uint32_t bits = std::bit_cast<uint32_t>(pValue);
  uint32_t err = 0;
  if (tCancelToken::CurrentCancelled()) return false;
  const tCancelToken whole;  // a register begun is written to its last byte, also when the job is cancelled
  const tCancelToken::Scope scope(&whole);
  for (int i = 0; i < 4; ++i) {
    // The least significant byte goes to the first subindex, the layout ReadFloat expects. A
    // failure at a later byte leaves the register partly new.
    uint32_t byte = (bits >> (8 * i)) & 0xFF;
    if (mDMU.W_Object(0x20FF, uint8_t(pFirstSub + i), byte, err, 0) != SDO_OK) return false;
  }
  return true;
}

bool tCalibrationRegisters::ReadZS(int32_t& pValue) {
  return ReadInteger(false, pValue);
}
bool tCalibrationRegisters::ReadFS(int32_t& pValue) {
  return ReadInteger(true, pValue);
}
bool tCalibrationRegisters::ReadKA(float& pValue) {
  return ReadFloat(kSubKA, pValue);
}
bool tCalibrationRegisters::ReadKB(float& pValue) {
  return ReadFloat(kSubKB, pValue);
}
bool tCalibrationRegisters::WriteZS(int32_t pValue) {
  return WriteInteger(false, pValue);
}
bool tCalibrationRegisters::WriteFS(int32_t pValue) {
  return WriteInteger(true, pValue);
}
bool tCalibrationRegisters::WriteKA(float pValue) {
  return WriteFloat(kSubKA, pValue);
}
bool tCalibrationRegisters::WriteKB(float pValue) {
  return WriteFloat(kSubKB, pValue);
}

bool tCalibrationRegisters::ReadFieldValue(uint16_t& pSignal) {
  const uint16_t index = mDMU.DMUType() == dtM7X ? 0x9100 : 0x7100;
  uint32_t data = 0, err = 0;
  const uint8_t rc = mDMU.R_Object(index, 1, data, err);
  if (rc != SDO_OK) {
    mPrompter.error(CalText::Text(CalText::ReadFieldValueFailed) +
                    mDMU.DecodeErrorMessage(rc, mDMU.LastAnswerData(), err));
    return false;
  }
  // The check comes before the cast, which alone would cut 65537 down to 1 without notice.
  DeviceCoding::RequireFits(data, 0xFFFF);
  pSignal = uint16_t(data);
  return true;
}

bool tCalibrationRegisters::ActivateRegisters() {
  const tDMUType t = mDMU.DMUType();
  // The revision is compared as text, which orders correctly only while both parts have two
  // digits: "01.09" sorts before "01.10", but "1.9" would not.
  if (IsTXAFamily(t) && mDMU.RevisionNumber() < QLatin1String("01.10")) {
    uint32_t data = 0, err = 0;
    const uint8_t rc = mDMU.ISE_Reset(data, err);
    if (rc != SDO_OK) {
      mPrompter.error(CalText::Text(CalText::IseResetFailed) +
                      mDMU.DecodeErrorMessage(rc, mDMU.LastAnswerData(), err));
      return false;
    }
  } else if (IsTXAFamily(t)) {
    // The NMT reset returns a driver code, which is shown with the driver's text.
    const uint32_t rc = mDMU.ResetNode();
    if (rc != 0) {
      mPrompter.error(CalText::Text(CalText::IseResetFailed) + tCANopenPEAK::DecodePEAKError(rc));
      return false;
    }
  } else if (RegisterFamilyOf(t) != tRegisterFamily::None) {
    const uint32_t rc = mDMU.ResetNode();
    if (rc != 0) {
      mPrompter.error(CalText::Text(CalText::ResetFailed) + tCANopenPEAK::DecodePEAKError(rc));
      return false;
    }
  }
  // Gives the device time after the reset before the caller talks to it again. A failed reset
  // returns earlier without waiting; a type of family None gets no reset but still waits and
  // returns true.
  Delay(true, 2000);
  return true;
}
