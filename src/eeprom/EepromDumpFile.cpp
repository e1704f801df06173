#include "eeprom/EepromDumpFile.h"

#include <QSaveFile>

namespace EepromDumpFile {

QString DefaultName(uint32_t pSerialNumber) {
  return QString::number(pSerialNumber) + QStringLiteral(" EEPROM.mch");
}

std::optional<QStringList> Parse(const QByteArray& pContents) {
  QStringList lines;
  qsizetype start = 0;
  while (start < pContents.size() && lines.size() < kLines) {
    qsizetype end = pContents.indexOf('\n', start);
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
  QSaveFile file(pPath);
  if (!file.open(QIODevice::WriteOnly) || file.write(Format(pCells)) < 0 || !file.commit()) {
    if (pError) *pError = file.errorString();
    return false;
  }
  return true;
}

}  // namespace EepromDumpFile
