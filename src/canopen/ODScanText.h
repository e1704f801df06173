#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>

struct ODScanEntry;

// The text of an object-dictionary scan, as the page shows it and saves it: a start line, an empty line,
// the header, one TAB-separated line per entry and an end line. The German lines are the file format.
namespace ODScanText {

// "Scan gestartet am <short date> um <long time> !"
QString StartLine(const QDateTime& pNow, const QLocale& pLocale);
QString HeaderLine();
// "Scan abgeschlossen am <date> um <time> !"
QString EndLine(const QDateTime& pNow, const QLocale& pLocale);
// "Scan abgebrochen am <date> um <time> !": the end of a scan that was stopped.
QString StoppedLine(const QDateTime& pNow, const QLocale& pLocale);

// An answered entry: index, subindex, hex, unsigned, signed, the bits as a float, the four bytes as
// characters. A failed one: index, subindex and the text of the failure (pNodeID for the time-out text).
QString EntryLine(const ODScanEntry& pEntry, uint8_t pNodeID, const QLocale& pLocale);

// The four bits as a 32-bit float in general format with up to 15 significant digits, the locale's
// decimal separator, no group separators, upper-case exponent ("1.5", "1.83729902412424E-40", "NAN").
QString FloatText(uint32_t pBits, const QLocale& pLocale);
// The four bytes, least significant first, as characters of the Windows ANSI code page (1252); a byte
// that is no printable character there (a control code, in particular 0 and the TAB, CR and LF that
// would break the line's columns, 0x7F, and the five unassigned codes) shows as ".".
QString CharacterText(uint32_t pValue);

// Writes the lines (CR LF, the locale's encoding) atomically; false with pError when it cannot.
bool Write(const QString& pPath, const QStringList& pLines, QString* pError = nullptr);

}  // namespace ODScanText
