#pragma once

#include <QDate>

class tCANopenDMU;
class IPrompter;

// The customer's two-point input scaling: the pressures actually applied near the range start and
// near the range end are sent as scaling points 1 and 2; the result is stored with the calibration
// dates and a reset, or discarded by a reset.
namespace InputScaling {

// Access code (text 120 on failure, then on regardless) and point 1 (text 121 on failure).
bool SendPoint1(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit);
// Point 2 (text 122 on failure).
bool SendPoint2(tCANopenDMU& pDMU, IPrompter& pPrompter, double pValue, uint8_t pUnit);
// Information 123, the calibration dates (last = pLast, next = pNext, as far as the type keeps them),
// store (124 on failure), reset (125 on failure); runs to its end, also when the job is cancelled.
void Finish(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext);
// Whether the readings at the two points (in bar) are at least 10 % of the range apart: a second point
// sent while the first pressure is still applied would scale the transmitter to nonsense.
bool ReadingsApart(double pFirstBar, double pSecondBar, double pStartBar, double pEndBar);
// Information 126 and the reset (127 on failure): points sent but not stored are discarded. Runs under
// a token of its own, also for a cancelled job.
void Cancel(tCANopenDMU& pDMU, IPrompter& pPrompter);

}  // namespace InputScaling
