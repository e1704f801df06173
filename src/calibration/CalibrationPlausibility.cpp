/*
 * Judges new registers and typed references by how far they would move the signal or lie from the
 * expected pressure. Span and Zero first ask InRegisterRange, then compare a shift in signal
 * counts with kShiftLimit, which works out to 5000. ConfirmReference converts the suggestion and
 * both range ends to the typed unit and asks the user only when FarFromSuggestion finds the value
 * too far off.
 */
#include "calibration/CalibrationPlausibility.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "calibration/CalibrationTexts.h"
#include "common/IPrompter.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"

namespace CalibrationPlausibility {

bool InRegisterRange(tDMUType pType, double pValue) {
  // NaN fails these comparisons, so it counts as out of range here and for the M-7*.
  if (IsTXAFamily(pType)) return pValue >= 0.0 && pValue <= 65535.0;
  if (pType == dtM7X) return pValue >= -32768.0 && pValue <= 32767.0;
  return std::isfinite(pValue) && std::fabs(pValue) <= double(std::numeric_limits<float>::max());
}

tVerdict Span(tDMUType pType, double pNew, int pSpan, int pTargetSpan) {
  if (!InRegisterRange(pType, pNew)) return tVerdict::OutOfRange;
  if (pSpan <= 0) return tVerdict::SpanFactor;
  return std::abs(pTargetSpan - pSpan) <= kShiftLimit ? tVerdict::Plausible : tVerdict::SpanFactor;
}

tVerdict Zero(tDMUType pType, double pOld, double pNew, double pStep, int pCountsPerStep) {
  if (!InRegisterRange(pType, pNew)) return tVerdict::OutOfRange;
  // The negated comparison also catches a NaN step. Without a usable slope the shift cannot be
  // worked out, so the value is not accepted.
  if (!(pStep > 0.0) || pCountsPerStep == 0) return tVerdict::ZeroShift;
  // If a step of 100 moved the signal by 250 counts, a register change of 2000 gives 2000 / 100 *
  // 250 = 5000 counts, which is just plausible; a change of 2001 gives 5002.5 and is a ZeroShift.
  const double counts = std::fabs(pNew - pOld) / pStep * std::abs(pCountsPerStep);
  return counts <= kShiftLimit ? tVerdict::Plausible : tVerdict::ZeroShift;
}

bool FarFromSuggestion(double pReference, double pSuggested, double pRangeStart, double pRangeEnd) {
  // On a range of 0 to 10 the limit is 1.0: a reference of 6.2 against a suggested 5.0 is far, one
  // of 5.8 is not.
  return std::fabs(pReference - pSuggested) > 0.1 * std::fabs(pRangeEnd - pRangeStart);
}

bool ConfirmReference(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit,
                      double pSuggestedBar) {
  const double suggested = tCANopenDMU::ConvertBarToUnit(pUnit, pSuggestedBar);
  if (!FarFromSuggestion(pValue, suggested, tCANopenDMU::ConvertBarToUnit(pUnit, pDMU.SpanStartInBar()),
                         tCANopenDMU::ConvertBarToUnit(pUnit, pDMU.SpanEndInBar())))
    return true;
  const int digits = pDMU.GetDisplayDigits(pUnit);
  const QString unit = QLatin1Char(' ') + QString::fromUtf8(kPressureUnits[pUnit % 7].name);
  const QLocale locale = QLocale::system();
  const QString text = CalText::Text(CalText::ReferenceFar)
                           .arg(DeviceInfo::FixedText(pValue, digits, locale) + unit,
                                DeviceInfo::FixedText(suggested, digits, locale) + unit);
  return pPrompter.message(IPrompter::Kind::Warning, text, IPrompter::Yes | IPrompter::No) == IPrompter::Yes;
}

}  // namespace CalibrationPlausibility
