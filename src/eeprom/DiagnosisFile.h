#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class tCANopenDMU;
class IPrompter;

// The diagnosis file of the connected transmitter: identity, the COB-ID of the first transmit PDO and a
// raw dump of its EEPROM access object(s), one line per subindex.
namespace DiagnosisFile {

// "Diagnose <serial number>.txt" / "Diagnosis <serial number>.txt", in the window's language.
QString DefaultName(uint32_t pSerialNumber);

// The file's lines for the connected device, read now. A device type without dump sections raises
// "Unknown DMU Type" before anything is read. pNow gives the time stamp line.
QStringList Lines(tCANopenDMU& pDMU, IPrompter& pPrompter,
                  const QDateTime& pNow = QDateTime::currentDateTime());

// Writes the lines (CR LF, the locale's encoding) atomically; false with pError when it cannot.
bool Write(const QString& pPath, const QStringList& pLines, QString* pError = nullptr);

// The menu command: asks for the file (preset to the default name; cancel reads nothing), reads the
// device, writes the file and says where it went, or why it could not be written. True when written.
bool WriteDiagnosisFile(tCANopenDMU& pDMU, IPrompter& pPrompter);

}  // namespace DiagnosisFile
