// tCANopenDMU: measurement, filter, PDO, diagnosis and production data, parameter storage and the
// communication settings.

#include <cmath>

#include "common/eSendaro.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

using DeviceCoding::BitsOfFloat;
using DeviceCoding::FloatOfBits;
using DeviceCoding::RequireFits;

namespace {

// GetPressureADValue tells the two texts apart: kNotSupported for a known type without the object,
// kUnknownType for the rest. The filter and auto-operational methods raise kNotSupported for both
// cases.
const QString kUnknownType = QStringLiteral("Unknown DMU Type!");
const QString kNotSupported = QStringLiteral("DMU Type not supported!");

// Pads but never cuts: 7 becomes "07", 123 stays "123".
QString TwoDigits(uint32_t pValue) {
  return QString::number(pValue).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

// Reads an object whose value must fit pMax; raises the range error when it does not.
uint8_t tCANopenDMU::ReadChecked(uint16_t pIndex, uint8_t pSubIndex, uint32_t pMax, uint32_t& pData,
                                 uint32_t& pCAN_ERR) {
  // R_Object puts the abort code into its data argument, so a local variable keeps that code out
  // of the caller's pData. pData changes only after a successful read that also passed the range
  // check.
  uint32_t data = 0;
  const uint8_t rc = R_Object(pIndex, pSubIndex, data, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  RequireFits(data, pMax);
  pData = data;
  return rc;
}

// ---- Measurement ----

uint8_t tCANopenDMU::GetPressureValue(double& pData, uint32_t& pCAN_ERR) {
  // The float codings are rounded to 5 decimals.
  return ReadMeasurementObject(0x9130, 0x6130, true, pData, pCAN_ERR);
}

// Unlike the other getters this one overwrites pData on failure too, so the caller must look at
// the result code before using the number. The conversion relies on FPhysicalUnitIndex being the
// unit of the connected device.
uint8_t tCANopenDMU::GetPressureValueInBar(double& pData, uint32_t& pCAN_ERR) {
  double value = 0.0;
  const uint8_t rc = GetPressureValue(value, pCAN_ERR);
  if (rc == SDO_OK)
    pData = ConvertUnitToBar(FPhysicalUnitIndex, value);
  else if (rc == SDO_ABORT)
    pData = mLastData;  // the abort code, for the caller's message
  else
    pData = -273.0;
  return rc;
}

// The order of the branches matters: the V2 test must come before the family test, which then
// catches the TX-A devices left over and raises.
uint8_t tCANopenDMU::GetTemperature(double& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  uint8_t rc = SDO_OK;
  if (FDMUType == dtTXA && IsTXAV2()) {
    rc = R_Object(0x9130, 2, data, pCAN_ERR);
    if (rc == SDO_OK) pData = data / 100.0;
  } else if (IsTXAFamily(FDMUType)) {
    throw eSendaro(QStringLiteral("Temperatur-Objekt wird erst ab Version 2 unterstützt!"));
  } else if (IsTXBFamily(FDMUType)) {
    // Nothing is read for the TX-B family: the result is still SDO_OK and pCAN_ERR stays as it
    // was, so only the value -273.0 shows that there is no temperature.
    pData = -273.0;
  } else if (FDMUType == dtM7X) {
    rc = R_Object(0x6130, 2, data, pCAN_ERR);
    if (rc == SDO_OK) pData = FloatOfBits(data);
  } else {
    throw eSendaro(kUnknownType);
  }
  return rc;
}

// The same raw reading sits under a different object in each family; 0x6130, the scaled pressure
// of the TX-B family and M-7*, is the raw one on J1939 types.
uint8_t tCANopenDMU::GetPressureValueDigit(uint32_t& pData, uint32_t& pCAN_ERR) {
  uint16_t index = 0;
  if (IsTXAFamily(FDMUType) || IsTXBFamily(FDMUType))
    index = 0x7100;
  else if (FDMUType == dtM7X)
    index = 0x9100;
  else if (IsJ1939Type(FDMUType))
    index = 0x6130;
  else
    throw eSendaro(kUnknownType);
  // With UINT32_MAX as limit the range check cannot fail; ReadChecked is used here to keep pData
  // untouched when the read fails.
  return ReadChecked(index, 1, UINT32_MAX, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetPressureADValue(uint32_t& pData, uint32_t& pCAN_ERR) {
  if (IsTXAFamily(FDMUType)) throw eSendaro(kNotSupported);
  if (!IsTXBFamily(FDMUType) && FDMUType != dtM7X && !IsJ1939Type(FDMUType)) throw eSendaro(kUnknownType);
  return ReadChecked(0x2080, 0, UINT32_MAX, pData, pCAN_ERR);
}

// ---- Filter ----

uint8_t tCANopenDMU::GetFilterType(uint8_t& pData, uint32_t& pCAN_ERR) {
  // IsTXAV2 already implies dtTXA, so a TX-A with an older revision is refused here.
  if (!IsTXAV2() && !IsTXBFamily(FDMUType) && FDMUType != dtM7X) throw eSendaro(kNotSupported);
  uint32_t data = 0;
  const uint8_t rc = ReadChecked(0x61A0, 1, 0xFF, data, pCAN_ERR);
  if (rc == SDO_OK) pData = uint8_t(data);
  return rc;
}

uint8_t tCANopenDMU::SetFilterType(uint8_t pData, uint32_t& pCAN_ERR) {
  if (!IsTXAV2() && !IsTXBFamily(FDMUType) && FDMUType != dtM7X) throw eSendaro(kNotSupported);
  uint32_t data = pData;
  const uint8_t rc = W_Object(0x61A0, 1, data, pCAN_ERR, 1);
  // A result of 0 alone is not enough: Answered also wants zero data bytes in the answer.
  // Otherwise the cached property keeps its old value, so it shows the last setting the device
  // confirmed. The other setters below follow the same rule.
  if (Answered(rc)) FFilterType = pData;
  return rc;
}

// Narrower than the filter type: the TX-B family is refused here although GetFilterType accepts
// it.
uint8_t tCANopenDMU::GetFilterConstantTXA(float& pData, uint32_t& pCAN_ERR) {
  if (!IsTXAV2() && FDMUType != dtM7X) throw eSendaro(kNotSupported);
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x61A1, 1, data, pCAN_ERR);
  if (rc == SDO_OK) pData = FloatOfBits(data);
  return rc;
}

uint8_t tCANopenDMU::SetFilterConstantTXA(float pData, uint32_t& pCAN_ERR) {
  if (!IsTXAV2() && FDMUType != dtM7X) throw eSendaro(kNotSupported);
  // The float travels as its bit pattern, not as a rounded integer: 1.0 goes out as 0x3F800000.
  uint32_t data = BitsOfFloat(pData);
  const uint8_t rc = W_Object(0x61A1, 1, data, pCAN_ERR, 0);
  if (Answered(rc)) FFilterConstant = pData;
  return rc;
}

// ---- PDO transmission and auto-operational ----

uint8_t tCANopenDMU::GetTransmissionType(uint8_t& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = ReadChecked(0x1800, 2, 0xFF, data, pCAN_ERR);
  if (rc == SDO_OK) pData = uint8_t(data);
  return rc;
}

uint8_t tCANopenDMU::SetTransmissionType(uint8_t pData, uint32_t& pCAN_ERR) {
  uint32_t data = pData;
  const uint8_t rc = W_Object(0x1800, 2, data, pCAN_ERR, 1);
  if (Answered(rc)) FTransmissionType = pData;
  return rc;
}

uint8_t tCANopenDMU::GetEventTimer(uint16_t& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = ReadChecked(0x1800, 5, 0xFFFF, data, pCAN_ERR);
  if (rc == SDO_OK) pData = uint16_t(data);
  return rc;
}

// The length 2 matches the 16-bit object, as 1 does for the transmission type; the value itself
// cannot exceed the range because of the parameter type.
uint8_t tCANopenDMU::SetEventTimer(uint16_t pData, uint32_t& pCAN_ERR) {
  uint32_t data = pData;
  const uint8_t rc = W_Object(0x1800, 5, data, pCAN_ERR, 2);
  if (Answered(rc)) FEventTimer = pData;
  return rc;
}

// Returned raw, with the flag bits above the identifier still in it; a caller wanting the bare
// identifier has to mask them off.
uint8_t tCANopenDMU::GetCOBid_PDO(uint32_t& pData, uint32_t& pCAN_ERR) {
  return ReadChecked(0x1800, 1, UINT32_MAX, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetCOBid_Sync(uint32_t& pData, uint32_t& pCAN_ERR) {
  return ReadChecked(0x1005, 0, UINT32_MAX, pData, pCAN_ERR);
}

// Reads only the first mapping entry, packed as index, subindex and length in bits: 0x61300120
// means object 0x6130, subindex 1, 32 bits.
uint8_t tCANopenDMU::GetPDO_Mapping(uint32_t& pData, uint32_t& pCAN_ERR) {
  return ReadChecked(0x1A00, 1, UINT32_MAX, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetAutoOperational(bool& pData, uint32_t& pCAN_ERR) {
  if (!IsTXBFamily(FDMUType) && FDMUType != dtM7X) throw eSendaro(kNotSupported);
  uint32_t data = 0;
  const uint8_t rc = ReadChecked(0x2330, 0, 0xFF, data, pCAN_ERR);
  // Any non-zero byte counts as on, while SetAutoOperational writes exactly 1 or 0.
  if (rc == SDO_OK) pData = data != 0;
  return rc;
}

uint8_t tCANopenDMU::SetAutoOperational(bool pData, uint32_t& pCAN_ERR) {
  if (!IsTXBFamily(FDMUType) && FDMUType != dtM7X) throw eSendaro(kNotSupported);
  uint32_t data = pData ? 1 : 0;
  const uint8_t rc = W_Object(0x2330, 0, data, pCAN_ERR, 1);
  if (Answered(rc)) FAutoOperational = pData;
  return rc;
}

// ---- Diagnosis and production data ----

uint8_t tCANopenDMU::GetErrorRegister(uint32_t& pData, uint32_t& pCAN_ERR) {
  return ReadChecked(0x1001, 0, UINT32_MAX, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetStatusRegister(uint32_t& pData, uint32_t& pCAN_ERR) {
  return ReadChecked(0x1002, 0, UINT32_MAX, pData, pCAN_ERR);
}

// Cleared first, so a failed read leaves an empty text and no stale version. The four characters
// arrive in one 32-bit answer, least significant byte first: 0x30313230 gives '0', '2', '1', '0'
// and so "02.10".
uint8_t tCANopenDMU::ReadVersionText(uint16_t pIndex, QString& pData, uint32_t& pCAN_ERR) {
  pData.clear();
  uint32_t data = 0;
  const uint8_t rc = R_Object(pIndex, 0, data, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  auto ch = [&](int byte) { return QChar(char16_t((data >> (8 * byte)) & 0xFF)); };
  pData = QString(ch(0)) + ch(1) + QLatin1Char('.') + ch(2) + ch(3);
  return rc;
}

uint8_t tCANopenDMU::GetSW_Version(QString& pData, uint32_t& pCAN_ERR) {
  return ReadVersionText(0x100A, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetHW_Version(QString& pData, uint32_t& pCAN_ERR) {
  return ReadVersionText(0x1009, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetHeartbeat(uint16_t& pData, uint32_t pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = ReadChecked(0x1017, 0, 0xFFFF, data, pCAN_ERR);
  if (rc == SDO_OK) pData = uint16_t(data);
  return rc;
}

// Joins two separately read one-byte numbers: 7 and 24 give "07-24". The text is built only after
// both reads succeeded, so a failure leaves it empty.
uint8_t tCANopenDMU::GetHerstelldatum(QString& pData, uint32_t& pCAN_ERR) {
  uint16_t firstIndex = 0, secondIndex = 0;
  uint8_t firstSub = 0, secondSub = 0;
  if (IsTXAFamily(FDMUType)) {
    // On a TX-A these are cells of the memory that ReadMemory calls mtISE_EEPROM. Subindex is
    // address plus one there, so 0x3C and 0x3D are addresses 0x3B and 0x3C.
    firstIndex = secondIndex = 0x20FE;
    firstSub = 0x3C;
    secondSub = 0x3D;
  } else if (IsTXBFamily(FDMUType) || FDMUType == dtM7X) {
    // Here each number has an object of its own and both subindexes stay 0. The first part comes
    // from the higher index, so the two must not be swapped.
    firstIndex = 0x2208;
    secondIndex = 0x2207;
  } else {
    throw eSendaro(kUnknownType);
  }
  pData.clear();
  uint32_t first = 0, second = 0;
  uint8_t rc = ReadChecked(firstIndex, firstSub, 0xFF, first, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  rc = ReadChecked(secondIndex, secondSub, 0xFF, second, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  pData = TwoDigits(first) + QLatin1Char('-') + TwoDigits(second);
  return rc;
}

// A TX-A stores four characters, an M-7* a character, a binary number and another character. The
// TX-B family gets its own message before the general type check.
uint8_t tCANopenDMU::GetKopfNr(QString& pData, uint32_t& pCAN_ERR) {
  if (IsTXBFamily(FDMUType))
    throw eSendaro(QStringLiteral("Not supported by ") + DMUTypeName(FDMUType) + QLatin1Char('!'));
  if (!IsTXAFamily(FDMUType) && FDMUType != dtM7X) throw eSendaro(kUnknownType);
  pData.clear();
  uint32_t data = 0;
  uint8_t rc = SDO_OK;
  if (IsTXAFamily(FDMUType)) {
    for (uint8_t sub = 0x48; sub <= 0x4B; ++sub) {
      rc = ReadChecked(0x20FE, sub, 0xFF, data, pCAN_ERR);
      // Characters already read stay in pData, so after a failure the text may be partial; the
      // caller must go by the result code.
      if (rc != SDO_OK) return rc;
      pData += QChar(char16_t(data));
    }
    return rc;
  }
  // M-7*: a character, a 32-bit number in four bytes (least significant first), a character. A failed
  // read ends the procedure with its result, so that no number is made of missing bytes.
  uint32_t first = 0, last = 0, number = 0;
  rc = ReadChecked(0x20FE, 0x85, 0xFF, first, pCAN_ERR);
  // The condition on rc skips the loop when the first character failed and stops it at the first
  // failed byte. Bytes 0x39, 0x30, 0, 0 add up to 0x3039, that is 12345.
  for (uint8_t i = 0; rc == SDO_OK && i < 4; ++i) {
    rc = ReadChecked(0x20FE, uint8_t(0x86 + i), 0xFF, data, pCAN_ERR);
    number |= data << (8 * i);
  }
  if (rc == SDO_OK) rc = ReadChecked(0x20FE, 0x8A, 0xFF, last, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  // The number is padded to seven digits but not cut: 'A', 12345 and 'B' give "A0012345B", and a
  // larger number makes the text longer.
  pData = QString(QChar(char16_t(first))) + QString::number(number).rightJustified(7, QLatin1Char('0')) +
          QChar(char16_t(last));
  return rc;
}

// ---- Parameter storage and communication settings ----

uint8_t tCANopenDMU::WriteSignature(uint16_t pIndex, uint32_t pSignature, uint32_t& pCAN_ERR) {
  // Restores mTimeout on every way out, also when W_Object raises. The guard must be created
  // before the time-out is raised, because it copies the value in force at that moment.
  struct TimeoutGuard {
    tCANopenDMU& dmu;
    uint16_t saved;
    ~TimeoutGuard() { dmu.mTimeout = saved; }
  } guard{*this, mTimeout};
  // Only ever raised: a time-out of 3000 ms stays as it is.
  if (mTimeout < 1500) mTimeout = 1500;
  uint32_t data = pSignature;
  return W_Object(pIndex, 1, data, pCAN_ERR, 4);  // the size only for the M-7*, like every download
}

// The signature goes out least significant byte first, so 0x65766173 reaches the device as 73 61
// 76 65, the letters in reading order. The same holds for RestoreParameters.
uint8_t tCANopenDMU::StoreParameters(uint32_t& pCAN_ERR) {
  return WriteSignature(0x1010, 0x65766173, pCAN_ERR);  // "save"
}

uint8_t tCANopenDMU::RestoreParameters(uint32_t& pCAN_ERR) {
  return WriteSignature(0x1011, 0x64616F6C, pCAN_ERR);  // "load"
}

// Write under an access code (M-7*): open with the code, write the value with length 1 only when the
// code was accepted, and close again only when the value was accepted. The last write's result counts.
uint8_t tCANopenDMU::WriteWithAccessCode(uint32_t pAccessCode, uint16_t pIndex, uint8_t pSubIndex,
                                         uint32_t pValue, uint32_t& pCAN_ERR) {
  // W_Object replaces data with the answer bytes, so the variable serves as both value and reply
  // and has to be loaded again before each write. A non-zero reply ends the sequence just as a
  // failed result does.
  uint32_t data = pAccessCode;
  uint8_t rc = W_Object(0x2200, 0, data, pCAN_ERR, 4);
  if (rc != SDO_OK || data != 0) return rc;
  data = pValue;
  rc = W_Object(pIndex, pSubIndex, data, pCAN_ERR, 1);
  if (rc != SDO_OK || data != 0) return rc;
  data = 0;
  return W_Object(0x2200, 0, data, pCAN_ERR, 4);
}

// mNodeID is left alone, so this object keeps addressing the old ID, which the device uses until
// its reset. The driver code has no output parameter here; after a failure FailedAccessCode can
// supply it.
uint8_t tCANopenDMU::SetNodeID(uint8_t pNodeID) {
  // A node ID outside 1..127 would leave the device unreachable after its next reset.
  if (pNodeID < 1 || pNodeID > 127) throw eSendaro(DeviceCoding::RangeErrorText());
  uint32_t err = 0;
  uint32_t data = pNodeID;
  // For a TX-A the setting is a memory cell: subindex 0x45 of 0x20FF is address 0x44 of
  // mtAWE_EEPROM. The bit rate sits one address lower.
  if (IsTXAFamily(FDMUType)) return W_Object(0x20FF, 0x45, data, err, 1);
  if (IsTXBFamily(FDMUType)) return W_Object(0x2320, 0, data, err, 1);
  if (FDMUType == dtM7X) return WriteWithAccessCode(mAccessCodes.Configuration, 0x2320, 0, pNodeID, err);
  throw eSendaro(kUnknownType);
}

// Works like SetNodeID, including the configuration code for the M-7*. The adapter's own bit rate
// is not changed here, so after the reset it must be opened to match.
uint8_t tCANopenDMU::SetBitRate(uint8_t pBitRate) {
  // Only the eight bit-rate indexes exist; any other value would leave the device without a bit rate.
  if (pBitRate > 7) throw eSendaro(DeviceCoding::RangeErrorText());
  uint32_t err = 0;
  uint32_t data = pBitRate;
  if (IsTXAFamily(FDMUType)) return W_Object(0x20FF, 0x44, data, err, 1);
  if (IsTXBFamily(FDMUType)) return W_Object(0x2321, 0, data, err, 1);
  if (FDMUType == dtM7X) return WriteWithAccessCode(mAccessCodes.Configuration, 0x2321, 0, pBitRate, err);
  throw eSendaro(kUnknownType);
}
