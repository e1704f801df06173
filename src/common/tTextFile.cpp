/*
 * Encodes all lines into one buffer first, so that a single atomic write replaces the file.
 */
#include "common/tTextFile.h"

#include "common/tFileAccess.h"

bool tTextFile::WriteCrLfLines(const QString& pPath, const QStringList& pLines, QString* pError) {
  QByteArray text;
  for (const QString& line : pLines) text += line.toLocal8Bit() + "\r\n";
  return tFileAccess::WriteAtomically(pPath, text, pError);
}
