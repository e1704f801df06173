#pragma once

#include <QDate>

class tCANopenDMU;
class IPrompter;

// The last and next calibration dates a transmitter keeps, by device type:
//   TX-A:      last year (full) 2201/0, month 2202/0; next year 2204/0, month 2205/0 (access code first)
//   TX-B family: last year % 100 2201/0, month 2202/0, day 2203/0; no next date
//   TX-A V1:   last year 2004/2, month 2004/1; next year 2003/2, month 2003/1
//   M-7*:      EEPROM last day 10, month 11, year % 100 12; next day 13, month 14, year % 100 15
// A type without date storage raises "Unknown DMU-Type!" before anything is sent.
namespace CalibrationDates {

// True when the type keeps dates at all, and whether it keeps the next date and the day.
bool Supported(int pType);
bool HasNextDate(int pType);
bool HasDay(int pType);

// Writes both dates as far as the type keeps them. Every field is attempted; one message
// ("@Fehler beim schreiben des Kalibrierdatums!") when any failed. Returns true when all succeeded.
bool Write(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext);

// Reads both dates; fields that are not kept or not readable stay at 1 January 1970 (day 1, month 1,
// year 1970). One message when any read failed; the dates are returned in either case, and the result is
// false then. Field values that form no calendar date raise an error with the values found.
bool Read(tCANopenDMU& pDMU, IPrompter& pPrompter, QDate& pLast, QDate& pNext);

}  // namespace CalibrationDates
