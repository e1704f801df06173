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
// store (124 on failure), reset (125 on failure).
void Finish(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext);
// Information 126 and the reset (127 on failure): points sent but not stored are discarded.
void Cancel(tCANopenDMU& pDMU, IPrompter& pPrompter);

}  // namespace InputScaling
