#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "common/eSendaro.h"

// Intel-HEX record types, one byte, with their format values. A line may carry a type byte
// above rtStartLinAdr; the file reader rejects it.
enum tRecType : uint8_t {
  rtDataRecord = 0,
  rtEOF = 1,
  rtExtSegAdr = 2,
  rtStartSegAdr = 3,
  rtExtLinAdr = 4,
  rtStartLinAdr = 5,
};

// One parsed line of an Intel-HEX file.
struct tHexFileLine {
  uint8_t RecLen = 0;         // byte count of the record
  uint16_t Offset = 0;        // load offset, the address field of the line
  tRecType RecType = rtEOF;   // as read from the line, also values above 5
  std::vector<uint8_t> Data;  // the RecLen data bytes
};

// Message texts of the reader, in the language of the string table's handler. The German texts keep the
// reader's original wording; the English ones say the same.
namespace HexText {
QString RecordMarkMissing();
QString ChecksumError();
QString UnknownRecordType();
QString RecordTypeNotImplemented();
QString DataAfterEof();
QString NoEof();
// Index outside a record's data (an extended linear address record with fewer than two bytes).
// The German wording is that of the runtime's range-check error in the original Windows program.
QString RangeError();

// "Hex-File <name> nicht gefunden!" / "HEX file <name> not found!"
QString FileNotFound(const QString& fileName);
// "Fehler in Zeile <n>: " / "Error in line <n>: ", CR LF, <inner message>
QString InLine(qsizetype lineNumber, const QString& inner);
// The conversion error of a field that is not a pair of hexadecimal digits (also a pair cut
// short by the end of the line). It keeps the wording of the original Windows runtime's
// integer conversion error: "'ZZ' ist kein gültiger Integerwert", quoting the offending text.
QString NotAHexPair(QStringView pair);
}  // namespace HexText

// Parses one line. Character positions count from 1: ':' at 1, count at 2-3, offset at 4-7,
// type at 8-9, data pairs from 10 on. Every pair up to half the line's length (rounded down)
// enters the checksum, which must add up to 0 modulo 256. Raises eSendaro on a format fault.
tHexFileLine ParseHexLine(QStringView pLine);

// The same for a line of single-byte characters (the file's bytes as they stand); reuses the
// storage of pResult so that a reader can parse line after line without allocating.
void ParseHexLine(QByteArrayView pLine, tHexFileLine& pResult);
