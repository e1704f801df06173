#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An INI file read and written key by key, the way the Windows profile functions treat it.
//
// Reading: "[Section]" lines open a section, "key=value" lines hold the keys; key and value are trimmed,
// and one pair of matching quotes around a value is removed. Everything after the first "=" is the value,
// ";" and "\" included. Lines starting with ";" or "#" are comments; lines that are neither a section,
// a key nor a comment are skipped. Section and key names compare case-insensitively; a section that
// appears twice is searched in file order and the first key found counts.
//
// Writing: a write changes only its key's line, or adds the key after the last key of its section, or
// adds the section at the end of the file. Every other line stays byte for byte as it was. The file is
// replaced atomically (QSaveFile); a write that does not reach the file returns false, leaves the file as
// it was and tells why in errorString(). Reads and writes take in changes another program made to the
// file in the meantime.
class TProfileFile {
 public:
  TProfileFile() = default;
  explicit TProfileFile(const QString& path);
  // A profile held in memory only: it reads pBytes, and a write changes what data() gives, no file.
  static TProfileFile FromData(const QByteArray& pBytes);

  // Opens a file; a missing file reads as empty and comes into being with the first write.
  // False (and errorString()) when the file exists but cannot be read.
  bool open(const QString& path);
  QString path() const { return mPath; }
  QString errorString() const { return mError; }

  QString readString(const QString& section, const QString& key, const QString& def = {}) const;
  // Decimal, or hexadecimal with "$", "0x" or "0X"; anything else gives def.
  int readInteger(const QString& section, const QString& key, int def) const;
  // 1/0, true/false (any case) or another integer (not 0 = true); anything else gives def.
  bool readBool(const QString& section, const QString& key, bool def) const;
  // A decimal number with "." or "," as decimal separator; anything else gives def.
  double readFloat(const QString& section, const QString& key, double def) const;

  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInteger(const QString& section, const QString& key, int value);
  // Writes 1 or 0.
  bool writeBool(const QString& section, const QString& key, bool value);
  // Shortest text that reads back as the same double, with the system locale's decimal separator.
  bool writeFloat(const QString& section, const QString& key, double value);

  // Section names in file order (each once), and a section's key names in file order.
  QStringList sections() const;
  QStringList keys(const QString& section) const;
  bool hasSection(const QString& section) const;
  bool hasKey(const QString& section, const QString& key) const;
  // Remove a key's lines, or a section with all its lines. Erasing what is absent succeeds.
  bool eraseKey(const QString& section, const QString& key);
  bool eraseSection(const QString& section);

  // The value conventions of the read functions, for callers that report a bad value.
  static bool parseInteger(const QString& text, int& value);
  static bool parseBool(const QString& text, bool& value);
  static bool parseFloat(const QString& text, double& value);

  // The file's contents as this object sees them; setData replaces them without touching the file
  // (a later read or write that finds the file changed takes in the file again).
  QByteArray data() const;
  void setData(const QByteArray& bytes);

 private:
  enum class Kind { Other, Section, BrokenSection, Key };
  struct Line {
    QByteArray raw;  // the line as in the file, its line end included
    Kind kind = Kind::Other;
    QString name;   // section or key name
    QString value;  // value of a key, as read
  };
  // Takes in the file when it changed; false when it exists but cannot be read.
  bool refresh() const;
  static QList<Line> parse(const QByteArray& bytes);
  // Index of the line of a key (first in file order), or -1.
  qsizetype findKey(const QString& section, const QString& key) const;
  QByteArray lineEnd() const;
  bool save(const QList<Line>& lines);
  static bool validSection(const QString& section);
  static bool validKey(const QString& key);

  QString mPath;
  mutable QString mError;
  mutable QList<Line> mLines;
  mutable QByteArray mFileBytes;  // the file as last seen
  mutable bool mSeen = false;
  bool mInMemory = false;
};
