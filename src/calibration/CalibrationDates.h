#pragma once

#include <QDate>
#include <QString>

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

// Empty when a device of type pType can hold the year of pDate (two-digit years: 2000 to 2099), else why
// not.
QString YearProblem(int pType, const QDate& pDate);

// Writes both dates as far as the type keeps them. A year the type cannot hold is refused with that
// reason before anything is sent. Every field is attempted; one message
// ("@Fehler beim schreiben des Kalibrierdatums!") when any failed. Returns true when all succeeded.
bool Write(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext);

// Reads both dates. A date the type does not keep, or one with a field that could not be read, comes
// back null (no date is made up for it); a day the type does not keep is the 1st. One message with the
// device's reason when any read failed (also in pReason), and the result is false then. Field values that
// form no calendar date raise an error with the values found.
bool Read(tCANopenDMU& pDMU, IPrompter& pPrompter, QDate& pLast, QDate& pNext, QString* pReason = nullptr);

}  // namespace CalibrationDates
