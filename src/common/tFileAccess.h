#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

// Files the program reads and writes on the user's behalf. It writes only where the name is free or
// names a regular file (never over a FIFO, a device node or a folder: as root "/dev/null" stays what it
// is), and replaces a file atomically. It reads only regular files, and never more than the caller can
// use: a FIFO would block the reader for ever and "/dev/zero" would fill its memory.
class tFileAccess {
 public:
  // Empty when pPath is free or a regular file (after symbolic links); else the reason, as a message.
  static QString TargetProblem(const QString& pPath);
  // Replaces pPath with pData: a reader sees the old file or the whole new one. False with pError set.
  static bool WriteAtomically(const QString& pPath, const QByteArray& pData, QString* pError = nullptr);
  // The whole contents of the regular file pPath when it holds at most pMaxBytes; nothing with pError set.
  static std::optional<QByteArray> ReadBounded(const QString& pPath, qint64 pMaxBytes,
                                               QString* pError = nullptr);
  // At most pMaxBytes from an open device; nothing with pError set when it holds more.
  static std::optional<QByteArray> ReadBounded(QIODevice& pDevice, qint64 pMaxBytes,
                                               QString* pError = nullptr);
};
