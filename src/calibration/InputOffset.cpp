/*
 * Reads, checks and writes the transmitter's input offset, converting between the caller's
 * pressure unit and bar around the device calls. Both ways of changing it send the access code,
 * make the change and then share one ending that asks about storing and resets the node. A failed
 * access code or change returns before that ending, so neither question nor reset follows. Write
 * does not check the size itself; the caller has to ask Acceptable first.
 */
#include "calibration/InputOffset.h"

#include <QLocale>
#include <cmath>

#include "calibration/WriteSafetyTexts.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

namespace InputOffset {

bool Read(tCANopenDMU& pDMU, IPrompter& pPrompter, uint8_t pUnit, double& pValue) {
  double bar = 0.0;
  uint32_t err = 0;
  if (pDMU.GetInputOffsetInBar(bar, err) != SDO_OK) {
    pPrompter.error(T(145));
    return false;
  }
  pValue = tCANopenDMU::ConvertBarToUnit(pUnit, bar);
  return true;
}

bool Acceptable(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit) {
  // With a span of 10 bar, 0.8 passes silently, 3 needs a Yes and 12 is refused. The sign of the
  // offset plays no part.
  const double span = std::fabs(tCANopenDMU::ConvertBarToUnit(pUnit, pDMU.SpanEndInBar()) -
                                tCANopenDMU::ConvertBarToUnit(pUnit, pDMU.SpanStartInBar()));
  const double size = std::fabs(pValue);
  // NaN and infinity fail this comparison and so reach the isfinite test below.
  if (size <= 0.1 * span) return true;
  const int digits = pDMU.GetDisplayDigits(pUnit);
  const QString unit = QLatin1Char(' ') + QString::fromUtf8(kPressureUnits[pUnit % 7].name);
  const QLocale locale = QLocale::system();
  const QString value = DeviceInfo::FixedText(pValue, digits, locale) + unit;
  const QString spanText = DeviceInfo::FixedText(span, digits, locale) + unit;
  if (!std::isfinite(size) || size > span) {
    pPrompter.error(CalText::Text(CalText::OffsetBeyondSpan).arg(value, spanText));
    return false;
  }
  return pPrompter.message(IPrompter::Kind::Warning, CalText::Text(CalText::OffsetLarge).arg(value, spanText),
                           IPrompter::Yes | IPrompter::No) == IPrompter::Yes;
}

tOutcome StoreQuestionAndReset(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  // A declined and a failed store both report Discarded, because the reset below drops the change.
  tOutcome outcome = tOutcome::Discarded;
  if (pPrompter.message(IPrompter::Kind::Confirmation, T(151), IPrompter::Yes | IPrompter::Cancel) ==
      IPrompter::Yes) {
    uint32_t err = 0;
    if (pDMU.StoreParameters(err) == SDO_OK)
      outcome = tOutcome::Stored;
    else
      pPrompter.error(T(124));
  }
  // A failed reset outranks the store result: Failed is returned even after a successful store.
  if (pDMU.ResetNode() != 0) {
    pPrompter.error(T(125));
    return tOutcome::Failed;
  }
  return outcome;
}

tOutcome Write(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit) {
  uint32_t code = 0, err = 0;
  if (pDMU.WriteCalibrationAccessCode(code, err) != SDO_OK) {
    pPrompter.error(T(120));
    return tOutcome::Failed;
  }
  if (pDMU.WriteInputOffsetInBar(tCANopenDMU::ConvertUnitToBar(pUnit, pValue), err) != SDO_OK) {
    pPrompter.error(T(153));
    return tOutcome::Failed;
  }
  return StoreQuestionAndReset(pDMU, pPrompter);
}

tOutcome Autozero(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  if (pPrompter.message(IPrompter::Kind::Information, T(150), IPrompter::Ok | IPrompter::Cancel) !=
      IPrompter::Ok)
    return tOutcome::Discarded;
  uint32_t data = 0, err = 0;
  if (pDMU.WriteCalibrationAccessCode(data, err) != SDO_OK) {
    pPrompter.error(T(120));
    return tOutcome::Failed;
  }
  if (pDMU.AI_Autozero(data, err) != SDO_OK) {
    pPrompter.error(T(152));
    return tOutcome::Failed;
  }
  return StoreQuestionAndReset(pDMU, pPrompter);
}

}  // namespace InputOffset
