#pragma once

#include <QString>

#include "common/TProfileFile.h"

// The main settings file, opened for one handler: read or write the keys it needs, then let it go.
// Integers are read as decimal, or hexadecimal with "$", "0x" or "0X"; an absent key or a value that is
// no such number gives the default. Booleans read 1/0 and true/false. Every write reaches the file at
// once and changes only its own line.
class TMainSettings {
 public:
  TMainSettings();

  int ReadInteger(const QString& section, const QString& key, int def);
  bool ReadBool(const QString& section, const QString& key, bool def);
  QString ReadString(const QString& section, const QString& key, const QString& def);
  // As ReadInteger; a value outside min..max is bad: false, value = def, and BadValue() names it.
  bool ReadInteger(const QString& section, const QString& key, int def, int min, int max, int& value);
  // Raises eSendaro when the write does not reach the file.
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteString(const QString& section, const QString& key, const QString& value);

  // A profile file always reads: lines it cannot parse are skipped. Kept for the handlers that ask.
  bool Readable() const { return true; }
  // Records a stored value as bad (a caller's own check failed).
  void MarkBad(const QString& section, const QString& key);
  // "[Section] Key=Value" of the first bad value, empty when there was none.
  QString BadValue() const { return mBad; }
  // The message text id followed by the bad value on a line of its own.
  QString BadValueMessage(int textId) const;

  // Parses an integer with the conventions above; false when it is no such number.
  static bool ParseInteger(const QString& text, int& value);
  // Parses a hexadecimal text without prefix ("0378"); false when it is not hexadecimal.
  static bool ParseHex(const QString& text, uint32_t& value);

  // Names of the sections.
  static const QString kDevice;
  static const QString kGlobal;
  static const QString kPCAN;

 private:
  TProfileFile mIni;
  QString mBad;
};
