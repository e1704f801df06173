#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

// EEPROM dump files (".mch"): 256 lines of text in the locale's encoding, each ended by CR LF; line k
// holds the text of cell k. No header, no address, no checksum.
namespace EepromDumpFile {

constexpr int kLines = 256;
// The largest file taken: far above what 256 cell texts take (a written file is about 1 KB), so that
// nothing a program wrote is refused, and small enough that no input can fill the memory.
constexpr qint64 kMaxFileSize = 64 * 1024;

// The default name: the serial number in decimal followed by " EEPROM.mch".
QString DefaultName(uint32_t pSerialNumber);

// The 256 cell texts of a file's contents (line ends CR LF or LF; lines after the 256th are ignored);
// nothing when the file holds fewer than 256 lines.
std::optional<QStringList> Parse(const QByteArray& pContents);

// The cells of a dump file read from pDevice, or of the regular file pPath: at most kMaxFileSize bytes;
// nothing when there are more (pError says so), when the file cannot be read (pError says why) or when it
// holds fewer than 256 lines (pError left as it was).
std::optional<QStringList> Read(QIODevice& pDevice, QString* pError = nullptr);
std::optional<QStringList> Load(const QString& pPath, QString* pError = nullptr);

// The contents of a file with these texts (the first 256; missing ones are empty lines).
QByteArray Format(const QStringList& pCells);

// Writes the file atomically: a reader sees the old file or the whole new one, never a part.
// False with pError set when it cannot be written.
bool Write(const QString& pPath, const QStringList& pCells, QString* pError = nullptr);

}  // namespace EepromDumpFile
