#pragma once

#include <QChar>
#include <QString>
#include <bitset>
#include <cstdint>

#include "common/eSendaro.h"

// Date-time values as the program's texts and the SDO time-out helpers see them:
// days since 1899-12-30 as integer part, time of day as fraction of a day.
using TDateTimeValue = double;

// Days plus the encoded time of day of a millisecond count.
TDateTimeValue MsToDateTime(uint32_t ms);

// True when more than pDifference has passed since pStart on the local clock (strictly greater).
bool TimeoutElapsed(TDateTimeValue pStart, TDateTimeValue pDifference);

// The local date and time, and the time of day alone, as date-time values.
TDateTimeValue NowAsDateTime();
TDateTimeValue TimeOfDayAsDateTime();

// Straight line through (MBA, SignalBA) and (MBE, SignalBE), evaluated at Value.
double Interpolate(double SignalBA, double SignalBE, double MBA, double MBE, double Value);

// Key-filter flags for numeric and hexadecimal input fields.
using tKeyFilterFlags = uint16_t;
constexpr tKeyFilterFlags kfMinus = 0x0001;
constexpr tKeyFilterFlags kfDecimal = 0x0002;
constexpr tKeyFilterFlags kfDigits = 0x0004;
constexpr tKeyFilterFlags kfUpperCase = 0x0008;
constexpr tKeyFilterFlags kfLetters = 0x0010;
constexpr tKeyFilterFlags kfMaxLength = 0x0020;
constexpr tKeyFilterFlags kfHex = 0x0040;
constexpr tKeyFilterFlags kfHexPrefix = 0x0080;
constexpr tKeyFilterFlags kfUmlauts = 0x0100;
constexpr tKeyFilterFlags kfExtraChars = 0x0200;

using tExtraChars = std::bitset<256>;

// Decides on one typed key for a field holding pText with the cursor at pCursor and pSelLength
// characters selected. pKey is left as is, changed (upper case, locale decimal separator) or set
// to the null character to reject it.
void FilterKey(const QString& pText, int pCursor, int pSelLength, QChar& pKey, tKeyFilterFlags pFlags,
               const tExtraChars& pExtra = {}, int pMaxLength = 0);

// Waits the given milliseconds; with processMessages the wait ends early when the running job is
// cancelled (its next exchange then ends the step).
void Delay(bool processMessages, double milliseconds);

// Scales every Delay (1.0 = real time). Tests and the simulation use 0 to skip fixed waits.
// The environment variable SENDARO_DELAY_SCALE sets the initial value.
void SetDelayScale(double scale);
double DelayScale();
// Time spent in Delay since the program started, in milliseconds (the bus-time benchmark shows the
// waits a procedure demands apart from its bus traffic).
double DelayedMilliseconds();
