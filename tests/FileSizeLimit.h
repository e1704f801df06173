#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>

// A file-size limit on this process for the helper's lifetime, with SIGXFSZ ignored so that a write beyond
// it fails with EFBIG (as one on a full disk fails with ENOSPC) instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t pBytes) {
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &mOld);
    rlimit limited = mOld;
    limited.rlim_cur = pBytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit mOld{};
  void (*mOldHandler)(int) = nullptr;
};

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray FileContents(const QString& pPath) {
  QFile f(pPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
