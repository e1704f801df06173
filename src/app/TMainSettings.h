#pragma once

#include <QSettings>
#include <QString>

// The main settings file, opened for one handler: read or write the keys it needs, then let it go.
// Integers are read as decimal, or hexadecimal with "$", "0x" or "0X"; an absent key or a value that is
// no such number gives the default. Every write reaches the file at once.
class TMainSettings {
 public:
  TMainSettings();

  int ReadInteger(const QString& section, const QString& key, int def);
  bool ReadBool(const QString& section, const QString& key, bool def);
  QString ReadString(const QString& section, const QString& key, const QString& def);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteString(const QString& section, const QString& key, const QString& value);

  // False when the file exists but cannot be read as an INI file.
  bool Readable();
  // Raises eSendaro when the last write did not reach the file.
  void CheckWritten();

  // Parses an integer with the conventions above; false when it is no such number.
  static bool ParseInteger(const QString& text, int& value);
  // Parses a hexadecimal text without prefix ("0378"); false when it is not hexadecimal.
  static bool ParseHex(const QString& text, uint32_t& value);

  // Names of the sections.
  static const QString kDevice;
  static const QString kGlobal;
  static const QString kPCAN;

 private:
  QSettings mIni;
};
