/*
 * Turns the 256 cell texts of the EEPROM grid into a text file and back. Format and Parse work on
 * bytes alone; Write, Read and Load put the file access around them. Parse does not look at what a
 * cell says, so whoever uses the texts must check them.
 */
#include "eeprom/EepromDumpFile.h"

#include "common/tFileAccess.h"

namespace EepromDumpFile {

QString DefaultName(uint32_t pSerialNumber) {
  return QString::number(pSerialNumber) + QStringLiteral(" EEPROM.mch");
}

std::optional<QStringList> Parse(const QByteArray& pContents) {
  QStringList lines;
  qsizetype start = 0;
  while (start < pContents.size() && lines.size() < kLines) {
    qsizetype end = pContents.indexOf('\n', start);
    // A last line without a line end counts too: 255 ended lines followed by "FF" give 256 lines.
    // A line end at the very end adds no empty line.
    const qsizetype next = end < 0 ? pContents.size() : end + 1;
    if (end < 0) end = pContents.size();
    qsizetype len = end - start;
    if (len > 0 && pContents.at(start + len - 1) == '\r') --len;
    lines << QString::fromLocal8Bit(pContents.mid(start, len));
    start = next;
  }
  if (lines.size() < kLines) return std::nullopt;
  return lines;
}

QByteArray Format(const QStringList& pCells) {
  QByteArray out;
  for (int i = 0; i < kLines; ++i) {
    if (i < pCells.size()) out += pCells.at(i).toLocal8Bit();
    out += "\r\n";
  }
  return out;
}

bool Write(const QString& pPath, const QStringList& pCells, QString* pError) {
  return tFileAccess::WriteAtomically(pPath, Format(pCells), pError);
}

std::optional<QStringList> Read(QIODevice& pDevice, QString* pError) {
  const auto contents = tFileAccess::ReadBounded(pDevice, kMaxFileSize, pError);
  if (!contents) return std::nullopt;
  return Parse(*contents);
}

std::optional<QStringList> Load(const QString& pPath, QString* pError) {
  const auto contents = tFileAccess::ReadBounded(pPath, kMaxFileSize, pError);
  if (!contents) return std::nullopt;
  return Parse(*contents);
}

}  // namespace EepromDumpFile
