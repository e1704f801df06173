// tCANopenDMU: adjustment objects (input offset, two-point scaling, autozero), the calibration access
// code, the ISE reset and the J1939-to-CANopen switch.

#include <cmath>

#include "common/eSendaro.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

using DeviceCoding::BitsOfFloat;
using DeviceCoding::FloatOfBits;

// Undoes the coding used by WriteAdjustment: dtTXA holds a scaled signed integer, the TX-B family
// a scaled float, the M-7* an unscaled float. FPhysicalUnitIndex and the decimal scale must
// already match the device. A failed read leaves pData unchanged.
uint8_t tCANopenDMU::GetInputOffsetInBar(double& pData, uint32_t& pCAN_ERR) {
  uint16_t index = 0;
  if (FDMUType == dtTXA)
    index = 0x9124;
  else if (IsTXBFamily(FDMUType) || FDMUType == dtM7X)
    index = 0x6124;
  else
    throw eSendaro(QStringLiteral("Unknown DMU Type!"));
  uint32_t data = 0;
  const uint8_t rc = R_Object(index, 1, data, pCAN_ERR);
  if (rc != SDO_OK) return rc;
  // The cast restores the sign: raw 0xFFFFFF9C becomes -100 instead of 4294967196.
  if (FDMUType == dtTXA)
    pData = ConvertUnitToBar(FPhysicalUnitIndex, static_cast<int32_t>(data)) / DecimalScale();
  else if (FDMUType == dtM7X)
    pData = ConvertUnitToBar(FPhysicalUnitIndex, FloatOfBits(data));
  else
    pData = ConvertUnitToBar(FPhysicalUnitIndex, FloatOfBits(data)) / DecimalScale();
  return rc;
}

// Shared by the offset and both scaling writes; pData is in bar, pIndexA serves dtTXA and pIndexBM
// the other types.
uint8_t tCANopenDMU::WriteAdjustment(uint16_t pIndexA, uint16_t pIndexBM, double pData, uint32_t& pCAN_ERR) {
  if (FDMUType != dtTXA && !IsTXBFamily(FDMUType) && FDMUType != dtM7X)
    throw eSendaro(QStringLiteral("unknown DMU Type!"));
  const double unitValue = ConvertBarToUnit(FPhysicalUnitIndex, pData);
  uint32_t data = 0;
  if (FDMUType == dtTXA) {
    const double scaled = DeviceCoding::RoundToStep(unitValue * DecimalScale());
    // Written as a negated range test so that NaN is refused too; converting such a value to
    // int32_t would be undefined. With a scale of 1000, 3000000 units give 3000000000, above
    // 2147483647, and raise.
    if (!(scaled >= double(INT32_MIN) && scaled <= double(INT32_MAX)))
      throw eSendaro(DeviceCoding::RangeErrorText());
    data = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    return W_Object(pIndexA, 1, data, pCAN_ERR, 0);
  }
  if (FDMUType == dtM7X) {
    // No decimal scale here: 1.5 in the device unit goes out as 0x3FC00000.
    data = BitsOfFloat(float(unitValue));
    return W_Object(pIndexBM, 1, data, pCAN_ERR, 4);
  }
  data = BitsOfFloat(float(unitValue * DecimalScale()));
  return W_Object(pIndexBM, 1, data, pCAN_ERR, 0);
}

uint8_t tCANopenDMU::WriteInputOffsetInBar(double pData, uint32_t& pCAN_ERR) {
  return WriteAdjustment(0x9124, 0x6124, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::WriteInputScaling1InBar(double pData, uint32_t& pCAN_ERR) {
  return WriteAdjustment(0x9121, 0x6121, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::WriteInputScaling2InBar(double pData, uint32_t& pCAN_ERR) {
  return WriteAdjustment(0x9123, 0x6123, pData, pCAN_ERR);
}

uint8_t tCANopenDMU::AI_Autozero(uint32_t& pData, uint32_t& pCAN_ERR) {
  // Sent least significant byte first, so the bytes 7A 65 72 6F spell the word in reading order.
  // The answer then replaces it in pData.
  pData = 0x6F72657A;  // "zero"
  return W_Object(0x6125, 1, pData, pCAN_ERR, 4);
}

uint8_t tCANopenDMU::WriteCalibrationAccessCode(uint32_t& pData, uint32_t& pCAN_ERR) {
  pData = mAccessCodes.Calibration;
  if (FDMUType == dtTXA) return W_Object(0x2200, 0, pData, pCAN_ERR, 0);
  if (IsTXBFamily(FDMUType) || FDMUType == dtM7X) {
    pCAN_ERR = CAN_ERR_OK;
    return SDO_OK;  // these types need no access code
  }
  throw eSendaro(QStringLiteral("Unknown DMU Type!"));
}

// Sends whatever the caller put in pData and returns the answer there, so pData must be set again
// before a repeat.
uint8_t tCANopenDMU::ISE_Reset(uint32_t& pData, uint32_t& pCAN_ERR) {
  return W_Object(0x20FD, 0, pData, pCAN_ERR, 0);
}

bool tCANopenDMU::SwitchJ1939toCANopen() {
  if (!IsJ1939Type(FDMUType)) throw eSendaro(QStringLiteral("DMU Type not supported!"));
  // The first three characters of the key go out unanswered, the fourth as an awaited read.
  for (int i = 0; i < 3; ++i) {
    // Built by hand because R_Object would wait for an answer. It is the same read request for
    // object 0x2000, with the key character as subindex; node 5 gives identifier 0x605.
    CanMsg request;
    request.Id = 0x600u + mNodeID;
    request.Len = 8;
    request.Data[0] = 0x40;
    request.Data[1] = 0x00;
    request.Data[2] = 0x20;
    request.Data[3] = uint8_t(mAccessCodes.J1939ServiceKey[i]);
    WriteFrame(request);  // send failures do not matter here
  }
  // Driver and abort codes are dropped here; the caller learns only success or failure.
  uint32_t data = 0, err = 0;
  return R_Object(0x2000, uint8_t(mAccessCodes.J1939ServiceKey[3]), data, err) == SDO_OK;
}
