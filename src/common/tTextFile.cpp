#include "common/tTextFile.h"

#include <QSaveFile>

bool tTextFile::WriteCrLfLines(const QString& pPath, const QStringList& pLines, QString* pError) {
  QByteArray text;
  for (const QString& line : pLines) text += line.toLocal8Bit() + "\r\n";
  QSaveFile file(pPath);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
    if (pError) *pError = file.errorString();
    return false;
  }
  return true;
}
