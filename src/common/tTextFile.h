#pragma once

#include <QString>
#include <QStringList>

// Text files the program writes for people and for other tools (scan listings, data sheets, diagnosis
// files): lines in the system's 8-bit code page, each ended by CR LF, written whole or not at all.
class tTextFile {
 public:
  // Replaces the file at pPath with pLines; false with the reason in pError when it could not be written
  // (the file is then unchanged).
  static bool WriteCrLfLines(const QString& pPath, const QStringList& pLines, QString* pError = nullptr);
};
