/*
 * Carries the two-point scaling dialogue to the device, with pressures converted to bar. The order
 * is point 1, point 2, then either Finish or Cancel. The access code goes out with point 1 only,
 * so point 2 relies on it. Both endings reset the node; only Finish stores first.
 */
#include "calibration/InputScaling.h"

#include <cmath>

#include "calibration/CalibrationDates.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tCancelToken.h"
#include "device/tCANopenDMU.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

namespace InputScaling {

bool SendPoint1(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit) {
  uint32_t code = 0, err = 0;
  if (pDMU.WriteCalibrationAccessCode(code, err) != SDO_OK) pPrompter.error(T(120));
  if (pDMU.WriteInputScaling1InBar(tCANopenDMU::ConvertUnitToBar(pUnit, pValue), err) != SDO_OK) {
    pPrompter.error(T(121));
    return false;
  }
  return true;
}

bool SendPoint2(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit) {
  uint32_t err = 0;
  if (pDMU.WriteInputScaling2InBar(tCANopenDMU::ConvertUnitToBar(pUnit, pValue), err) != SDO_OK) {
    pPrompter.error(T(122));
    return false;
  }
  return true;
}

void Finish(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext) {
  const tCancelToken whole;  // begun, the finishing runs to its end
  const tCancelToken::Scope scope(&whole);
  pPrompter.information(T(123));
  // The dates go before the store so that one store covers points and dates; the reset has to come
  // last.
  CalibrationDates::Write(pDMU, pPrompter, pLast, pNext);
  uint32_t err = 0;
  if (pDMU.StoreParameters(err) != SDO_OK) pPrompter.error(T(124));
  if (pDMU.ResetNode() != 0) pPrompter.error(T(125));
}

bool ReadingsApart(double pFirstBar, double pSecondBar, double pStartBar, double pEndBar) {
  // For a range of 0 to 10 bar, readings of 0.1 and 9.8 pass, 0.1 and 0.6 do not. The order of the
  // readings does not matter, and NaN gives false.
  return std::fabs(pSecondBar - pFirstBar) >= 0.1 * std::fabs(pEndBar - pStartBar);
}

void Cancel(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  const tCancelToken own;  // owed to the device whatever stopped the scaling
  const tCancelToken::Scope scope(&own);
  pPrompter.information(T(126));
  if (pDMU.ResetNode() != 0) pPrompter.error(T(127));
}

}  // namespace InputScaling
