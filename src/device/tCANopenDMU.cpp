// tCANopenDMU: construction, units and display digits, SDO access, identification and connection.

#include "device/tCANopenDMU.h"

#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "can/SdoErrorText.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/AccessCodes.h"
#include "device/DeviceCoding.h"
#include "device/DeviceErrorText.h"

using DeviceCoding::FloatOfBits;
using DeviceCoding::RequireFits;

tCANopenDMU::tCANopenDMU() : mOwnerThread(QThread::currentThread()) {}
tCANopenDMU::~tCANopenDMU() = default;

uint32_t tCANopenDMU::Init(uint8_t, uint8_t, uint16_t, uint8_t) {
  throw eSendaro(QStringLiteral("NOT implemented!"));
}

uint32_t tCANopenDMU::Close() {
  throw eSendaro(QStringLiteral("NOT implemented!"));
}

// ---- Units and display ----

namespace {

// The abort "object does not exist": on 0x1008, the device has no device name.
constexpr uint32_t kAbortNoObject = 0x06020000;

double UnitFactor(uint8_t pUnitIndex) {
  // Callers pass 0..6; anything else would read past the table.
  if (pUnitIndex >= kPressureUnitCount) throw eSendaro(DeviceCoding::RangeErrorText());
  return kPressureUnits[pUnitIndex].factor;
}

// Length of the integer part of pValue written as text.
int IntegerPartLength(double pValue) {
  const double t = std::trunc(pValue);
  if (std::fabs(t) < 9.0e18) return QString::number(static_cast<long long>(t)).length();
  return QString::number(t, 'f', 0).length();
}

}  // namespace

double tCANopenDMU::ConvertBarToUnit(uint8_t pUnitIndex, double pValue) {
  return pValue * UnitFactor(pUnitIndex);
}

double tCANopenDMU::ConvertUnitToBar(uint8_t pUnitIndex, double pValue) {
  return pValue * 1.0 / UnitFactor(pUnitIndex);
}

uint8_t tCANopenDMU::GetDisplayDigits(uint8_t pUnit) {
  const double span = ConvertBarToUnit(pUnit, FSpanEndInBar) - ConvertBarToUnit(pUnit, FSpanStartInBar);
  // One ten-thousandth of the span in scientific notation, 15 significant digits: a negative exponent
  // gives the decimals (at most its first two digits).
  char text[64];
  std::snprintf(text, sizeof text, "%.14E", span * 0.0001);
  int digits = 0;
  if (const char* e = std::strstr(text, "E-")) {
    const int exponent = std::atoi(e + 2);
    const QString shortest = QString::number(exponent);
    digits = shortest.left(2).toInt();
  }
  const int length = IntegerPartLength(span) + 1;
  if (digits + length > 20 && digits != 0) digits = length > 20 ? 0 : 20 - length;
  FDisplayDigits = uint8_t(digits);
  return FDisplayDigits;
}

// ---- Owner thread and memory-write guard ----

bool tCANopenDMU::UsedOnItsThread() const {
  return QThread::currentThread() == mOwnerThread.load();
}

void tCANopenDMU::AssertUsedOnItsThread() const {
  Q_ASSERT_X(UsedOnItsThread(), "tCANopenDMU",
             "the device object is used outside the job that owns it (exchanges and changes of node or "
             "type run on the job worker)");
}

void tCANopenDMU::RequireIdentifiedForWrite(uint16_t pIndex, uint8_t pSubIndex) const {
  // The memory cells mean different things on each type: a cell of a TX-A's configuration is a byte of a
  // TX-B's calibration. Only a type this connect identified decides which cell is written.
  // The bootloader flag (0x20FF/0xFF) has the same place on every type: the firmware update sets it on a
  // node that no longer identifies itself because it already runs its bootloader.
  if (pIndex == 0x20FF && pSubIndex == 0xFF) return;
  if ((pIndex == 0x20FE || pIndex == 0x20FF) && !TypeIdentified())
    throw eSendaro(ResourceHandler.getResourceString(2930));
}

void tCANopenDMU::setDMUType(tDMUType pType) {
  AssertUsedOnItsThread();
  FDMUType = pType;
}

void tCANopenDMU::SetTypeAndNode(tDMUType pType, uint8_t pNodeID) {
  AssertUsedOnItsThread();
  FDMUType = pType;
  mNodeID = pNodeID;
  mIdentifiedNode = 0;
}

void tCANopenDMU::Forget() {
  AssertUsedOnItsThread();
  mNodeID = 0;
  FDMUType = dtNoDMU;
  mIdentifiedNode = 0;
  mIdentifiedType = dtNoDMU;
}

// ---- SDO access ----

uint8_t tCANopenDMU::R_Object(uint16_t pIndex, uint8_t pSubIndex, uint32_t& pData, uint32_t& pCAN_ERR) {
  AssertUsedOnItsThread();
  const uint8_t rc = RW_Object(atRead, pIndex, pSubIndex, pData, pCAN_ERR, 0);
  mLastData = rc == SDO_OK || rc == SDO_ABORT ? pData : 0;
  NoteAccess(rc, pData, pCAN_ERR);
  return rc;
}

uint8_t tCANopenDMU::W_Object(uint16_t pIndex, uint8_t pSubIndex, uint32_t& pData, uint32_t& pCAN_ERR,
                              uint8_t pLen) {
  AssertUsedOnItsThread();
  RequireIdentifiedForWrite(pIndex, pSubIndex);
  const uint8_t rc = RW_Object(atWrite, pIndex, pSubIndex, pData, pCAN_ERR, FDMUType == dtM7X ? pLen : 0);
  mLastData = rc == SDO_OK || rc == SDO_ABORT ? pData : 0;
  NoteAccess(rc, pData, pCAN_ERR);
  return rc;
}

void tCANopenDMU::NoteAccess(uint8_t pResult, uint32_t pData, uint32_t pCAN_ERR) {
  if (pResult == SDO_OK || mFailedResult != 0) return;
  mFailedResult = pResult;
  mFailedCode = pResult == SDO_ABORT ? pData : pResult == SDO_DRIVER_ERROR ? pCAN_ERR : 0;
}

QString tCANopenDMU::DecodeErrorMessage(uint8_t pErrorCode, uint32_t pData, uint32_t pCAN_ERR) const {
  return SdoErrorText(pErrorCode, pData, pCAN_ERR, mNodeID);
}

// ---- Identification ----

tVendor tCANopenDMU::GetVendor(uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x1018, 1, data, pCAN_ERR);
  if (rc != SDO_OK) {
    IdentifyFailed(rc);
    throw eSendaro(QStringLiteral("No Device found!"));
  }
  if (data == kVendorIdORNA) return vORNA;
  if (data == kVendorIdVelto) return vVelto;
  return vUnknown;
}

tDMUType tCANopenDMU::GetDMUType(uint32_t& pCAN_ERR) {
  using AccessCodes::pack;
  tDMUType type = dtNoDMU;
  try {
    uint32_t name = 0;
    switch (GetVendor(pCAN_ERR)) {
      case vORNA: {
        // Only a device that says it has no device name is a first-generation TX-A. A read that timed
        // out, was cancelled or aborted for another reason tells nothing about the type: taking such a
        // device for a TX-A V1 would write the TX-A's configuration cells into another type's memory.
        const uint8_t rc = R_Object(0x1008, 0, name, pCAN_ERR);
        if (rc == SDO_ABORT && mLastData == kAbortNoObject) {
          type = dtTXAV1;
        } else if (rc != SDO_OK) {
          IdentifyFailed(rc);
        } else {
          if (name == pack('C', 'R', 'V', '5'))
            type = dtCRV_CAN;
          else if (name == pack('T', 'X', 'A', '0'))
            type = dtTXA;
          else if (name == pack('T', 'X', 'B', '0'))
            type = dtTXB;
          else if (name == pack('M', '-', '7', 'X'))
            type = dtM7X;
          else
            type = dtUnknown;
        }
        break;
      }
      case vVelto: {
        // Without a device name a velto node is of no supported type; any other failure is reported.
        const uint8_t rc = R_Object(0x1008, 0, name, pCAN_ERR);
        if (rc != SDO_OK && !(rc == SDO_ABORT && mLastData == kAbortNoObject)) IdentifyFailed(rc);
        if (rc == SDO_OK) {
          if (name == pack('5', '1', '0', '0'))
            type = dt5100;
          else if (name == pack('6', '4', '0', '0'))
            type = dt6400_CAN;
          else if (name == pack('5', '2', '0', '0'))
            type = dt5200;
          else
            type = dtUnknown;
        }
        break;
      }
      case vUnknown:
        type = dtUnknown;
        break;
    }
  } catch (const eSendaro&) {
    // The node stopped answering: no device. pCAN_ERR keeps the driver code of the failed read, so
    // that a time-out (driver code 0) is not mistaken for an adapter failure.
    type = dtNoDMU;
  }
  return type;
}

uint8_t tCANopenDMU::GetProductCode(uint32_t& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x1018, 2, data, pCAN_ERR);
  if (rc == SDO_OK) pData = data;
  return rc;
}

uint8_t tCANopenDMU::GetSerialNumber(uint32_t& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x1018, 4, data, pCAN_ERR);
  if (rc == SDO_OK) pData = data;
  return rc;
}

uint8_t tCANopenDMU::GetRevisionNumber(uint32_t& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x1018, 3, data, pCAN_ERR);
  if (rc == SDO_OK) pData = data;
  return rc;
}

uint8_t tCANopenDMU::GetPhysicalUnit(uint8_t& pData, bool& pUnitIsPressure, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x6131, 1, data, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  uint8_t index = 0;
  bool isPressure = true;
  if (!DecodeUnitValue(data, index, isPressure)) throw eSendaro(QStringLiteral("Unknown physical unit!"));
  pData = index;
  pUnitIsPressure = isPressure;
  return rc;
}

uint8_t tCANopenDMU::GetDecimalDigits(uint8_t& pData, uint32_t& pCAN_ERR) {
  uint32_t data = 0;
  const uint8_t rc = R_Object(0x6132, 1, data, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  RequireFits(data, 0xFF);
  pData = uint8_t(data);
  return rc;
}

double tCANopenDMU::DecimalScale() const {
  return std::pow(10.0, FDecimalDigits);
}

uint8_t tCANopenDMU::ReadSpan(bool pEnd, double& pData, uint32_t& pCAN_ERR) {
  return ReadMeasurementObject(pEnd ? 0x9149 : 0x9148, pEnd ? 0x6149 : 0x6148, false, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::ReadMeasurementObject(uint16_t pIndexTXA, uint16_t pIndexOther, bool pRound,
                                           double& pData, uint32_t& pCAN_ERR) {
  uint16_t index = 0;
  if (IsTXAFamily(FDMUType))
    index = pIndexTXA;
  else if (IsTXBFamily(FDMUType) || FDMUType == dtM7X)
    index = pIndexOther;
  else
    throw eSendaro(QStringLiteral("Unknown DMU Type!"));
  uint32_t data = 0;
  const uint8_t rc = R_Object(index, 1, data, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  // TX-A: signed integer with the decimal point; TX-B family: float with the decimal point; M-7*: float.
  double value = 0.0;
  if (IsTXAFamily(FDMUType))
    value = static_cast<int32_t>(data) / DecimalScale();
  else if (FDMUType == dtM7X)
    value = FloatOfBits(data);
  else
    value = FloatOfBits(data) / DecimalScale();
  pData = pRound && !IsTXAFamily(FDMUType) ? DeviceCoding::RoundTo5Decimals(value) : value;
  return rc;
}

uint8_t tCANopenDMU::GetSpanStart(double& pData, uint32_t& pCAN_ERR) {
  return ReadSpan(false, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetSpanEnd(double& pData, uint32_t& pCAN_ERR) {
  return ReadSpan(true, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::GetSpanStartInBar(double& pData, uint32_t& pCAN_ERR) {
  const uint8_t rc = GetSpanStart(pData, pCAN_ERR);
  if (rc == SDO_OK) pData = ConvertUnitToBar(FPhysicalUnitIndex, pData);
  return rc;
}

uint8_t tCANopenDMU::GetSpanEndInBar(double& pData, uint32_t& pCAN_ERR) {
  const uint8_t rc = GetSpanEnd(pData, pCAN_ERR);
  if (rc == SDO_OK) pData = ConvertUnitToBar(FPhysicalUnitIndex, pData);
  return rc;
}

bool tCANopenDMU::IsTXAV2() const {
  return FDMUType == dtTXA && FRevisionNumber.compare(QLatin1String("02.00"), Qt::CaseSensitive) >= 0;
}

uint8_t tCANopenDMU::GetDruckkennung(tDruckKennung& pData, uint32_t& pCAN_ERR) {
  uint16_t index = 0;
  if (FDMUType == dtTXA)
    index = IsTXAV2() ? 0x2302 : 0x2001;
  else if (FDMUType == dtTXAV1)
    index = 0x2001;
  else if (IsTXBFamily(FDMUType) || FDMUType == dtM7X)
    index = 0x2302;
  else
    throw eSendaro(QStringLiteral("Unknown DMU Type!"));
  uint32_t data = 0;
  const uint8_t rc = R_Object(index, 0, data, pCAN_ERR);
  if (rc != SDO_OK) {
    pData = dkNo;
    return rc;
  }
  if (IsTXAFamily(FDMUType) || FDMUType == dtM7X)
    pData = (data & 0x80) ? dkRelativ : dkAbsolut;
  else
    pData = (data & 0x01) ? dkAbsolut : dkRelativ;
  return rc;
}

// ---- Connection ----

void tCANopenDMU::IdentifyFailed(uint8_t pResult) {
  if (mIdentifyResult != SDO_OK) return;  // the first failure is the reason
  mIdentifyResult = pResult;
  mIdentifyAbortCode = pResult == SDO_ABORT ? mLastData : 0;
}

bool tCANopenDMU::Connect(uint8_t pNodeID, uint32_t& pCAN_ERR, IPrompter& prompter) {
  AssertUsedOnItsThread();
  mNodeID = pNodeID;
  mIdentifiedNode = 0;
  mIdentifiedType = dtNoDMU;
  mIdentifyResult = SDO_OK;
  mIdentifyAbortCode = 0;
  mFieldsRead = 0;
  mFailedSteps = 0;
  try {
    FVendor = GetVendor(pCAN_ERR);
    FDMUType = GetDMUType(pCAN_ERR);
  } catch (const eSendaro&) {
    FDMUType = dtNoDMU;
  }
  if (mIdentifyResult != SDO_OK) FDMUType = dtNoDMU;  // half an identification is none
  if (FDMUType == dtUnknown || FDMUType == dtNoDMU) {
    mNodeID = 0;
    return false;
  }
  mIdentifiedNode = pNodeID;
  mIdentifiedType = FDMUType;
  ReadSettingsAfterIdentification(prompter);
  return true;
}

void tCANopenDMU::ReadSettingsAfterIdentification(IPrompter& prompter) {
  // Forget what was read from the previous node: a step that fails here must leave its field empty,
  // not show another device's identity or range as this one's.
  FProductCode = 0;
  FSerialnumber = 0;
  FRevisionNumber.clear();
  FPhysicalUnit.clear();
  FPhysicalUnitIndex = kUnitBar;
  FPhysicalUnitIsPressure = true;
  FDecimalDigits = 0;
  FSpanStart = FSpanEnd = FSpanStartInBar = FSpanEndInBar = 0.0;
  FDruckKennung = dkNo;
  FFilterType = 0;
  FFilterConstant = 0.0f;
  FTransmissionType = 0;
  FEventTimer = 0;
  FAutoOperational = false;

  uint32_t err = 0;
  auto step = [&](uint8_t rc) {
    if (rc != SDO_OK) {
      ++mFailedSteps;
      ShowDeviceError(prompter, rc, mLastData, err, mNodeID);
    }
    return rc == SDO_OK;
  };
  auto read = [&](tConnectField field) { mFieldsRead |= field; };

  uint32_t value = 0;
  if (step(GetProductCode(value, err))) {
    FProductCode = value;
    read(cfProductCode);
  }
  if (step(GetSerialNumber(value, err))) {
    FSerialnumber = value;
    read(cfSerialNumber);
  }
  if (step(GetRevisionNumber(value, err))) {
    read(cfRevision);
    auto twoDigits = [](uint32_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    FRevisionNumber = twoDigits(value >> 16) + QLatin1Char('.') + twoDigits(value & 0xFFFF);
  }

  uint8_t unitIndex = 0;
  bool isPressure = true;
  if (step(GetPhysicalUnit(unitIndex, isPressure, err))) {
    read(cfUnit);
    FPhysicalUnitIndex = unitIndex;
    FPhysicalUnitIsPressure = isPressure;
    FPhysicalUnit =
        QString::fromLatin1(isPressure ? kPressureUnits[unitIndex].name : kForceUnits[unitIndex].name);
  }

  uint8_t digits = 0;
  if (step(GetDecimalDigits(digits, err))) {
    FDecimalDigits = digits;
    read(cfDecimals);
  }

  // The range counts as read when all four values and the unit and decimals they depend on were.
  double span = 0.0;
  int spans = 0;
  auto spanStep = [&](uint8_t rc, double& field) {
    if (!step(rc)) return;
    field = span;
    ++spans;
  };
  spanStep(GetSpanStart(span, err), FSpanStart);
  spanStep(GetSpanEnd(span, err), FSpanEnd);
  spanStep(GetSpanStartInBar(span, err), FSpanStartInBar);
  spanStep(GetSpanEndInBar(span, err), FSpanEndInBar);
  if (spans == 4 && FieldRead(cfUnit) && FieldRead(cfDecimals)) read(cfRange);

  tDruckKennung kennung = dkNo;
  if (step(GetDruckkennung(kennung, err))) {
    FDruckKennung = kennung;
    read(cfPressureReference);
  }

  if (FDMUType == dtM7X || IsTXAV2()) {
    uint8_t filterType = 0;
    float filterConstant = 0.0f;
    const bool typeRead = step(GetFilterType(filterType, err));
    if (typeRead) FFilterType = filterType;
    const bool constantRead = step(GetFilterConstantTXA(filterConstant, err));
    if (constantRead) FFilterConstant = filterConstant;
    if (typeRead && constantRead) read(cfFilter);
  }

  uint8_t transmissionType = 0;
  uint16_t eventTimer = 0;
  const bool ttRead = step(GetTransmissionType(transmissionType, err));
  if (ttRead) FTransmissionType = transmissionType;
  const bool timerRead = step(GetEventTimer(eventTimer, err));
  if (timerRead) FEventTimer = eventTimer;
  if (ttRead && timerRead) read(cfTransmission);

  if (IsTXBFamily(FDMUType) || FDMUType == dtM7X) {
    bool autoOperational = false;
    if (step(GetAutoOperational(autoOperational, err))) {
      FAutoOperational = autoOperational;
      read(cfAutoOperational);
    }
  }
}
