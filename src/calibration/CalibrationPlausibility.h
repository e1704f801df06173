#pragma once

#include <QString>

#include "device/DMUTypes.h"

class tCANopenDMU;
class IPrompter;

// Checks a computed calibration register before it is written, and a typed reference before a step
// measures with it. A calibration corrects a transmitter by a few per cent; a register far beyond that
// comes from a step measured without its pressure applied or with a wrong reference, and would leave
// the transmitter unusable.
namespace CalibrationPlausibility {

enum class tVerdict {
  Plausible,
  OutOfRange,  // the register cannot hold the value
  SpanFactor,  // the signal span would change by more than kShiftLimit counts
  ZeroShift,   // the signal would move by more than kShiftLimit counts at the zero register
};

// The counts of the measuring range: the field value runs from 10000 to 60000 over it.
constexpr double kRangeCounts = 50000.0;
// How far a calibration may move the signal, at the range start or over the span: 10 % of the range,
// in signal counts (a tenfold reference typo at any step moves it further).
constexpr double kShiftLimit = 0.1 * kRangeCounts;

// Whether the register family of pType can hold pValue (0..65535 on the TX-A family, -32768..32767 on
// the M-7*, a finite single on the TX-B family).
bool InRegisterRange(tDMUType pType, double pValue);
// The new span register: pSpan is the signal span measured with the old register, pTargetSpan the span
// it is to have.
tVerdict Span(tDMUType pType, double pNew, int pSpan, int pTargetSpan);
// The new zero register against the old one; raising the register by pStep moved the signal by
// pCountsPerStep, so the new register moves it by (new - old) / step x counts.
tVerdict Zero(tDMUType pType, double pOld, double pNew, double pStep, int pCountsPerStep);

// Whether a typed reference lies further from the suggested pressure than 10 % of the measuring range
// (all three in one unit).
bool FarFromSuggestion(double pReference, double pSuggested, double pRangeStart, double pRangeEnd);
// The warning of a reference pValue (in pressure unit pUnit) far from pSuggestedBar, as a question;
// true when the reference is near or the answer is Yes.
bool ConfirmReference(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit,
                      double pSuggestedBar);

}  // namespace CalibrationPlausibility
