#include "common/tFileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "common/TResourceHandler.h"

namespace {

// Texts of the file checks.
constexpr int kNotRegularTarget = 2404;
constexpr int kNotRegularSource = 2405;
constexpr int kTooLarge = 2406;

void SetError(QString* pError, const QString& pText) {
  if (pError) *pError = pText;
}

}  // namespace

QString tFileAccess::TargetProblem(const QString& pPath) {
  struct stat st {};
  if (::stat(QFile::encodeName(pPath).constData(), &st) != 0)
    return {};  // free (or not reachable: open says)
  if (S_ISREG(st.st_mode)) return {};
  return ResourceHandler.getResourceString(kNotRegularTarget).arg(pPath);
}

bool tFileAccess::WriteAtomically(const QString& pPath, const QByteArray& pData, QString* pError) {
  const QString problem = TargetProblem(pPath);
  if (!problem.isEmpty()) {
    SetError(pError, problem);
    return false;
  }
  QSaveFile file(pPath);
  if (!file.open(QIODevice::WriteOnly)) {
    SetError(pError, file.errorString());
    return false;
  }
  // QSaveFile keeps small writes in its buffer, and commit() puts the new file in place without looking at
  // the error of the flush it does while closing: a full disk or a file-size limit would replace the old
  // file by a shortened one and report success. So every byte is flushed and synced here, and the new file
  // is thrown away (the old one kept) unless all of it reached the disk.
  errno = 0;
  const bool written = file.write(pData) == pData.size() && file.flush() &&
                       file.error() == QFileDevice::NoError && ::fdatasync(file.handle()) == 0;
  if (!written) {
    // The system's reason ("File too large", "No space left on device"); Qt's text of a failed flush is
    // often only "Unknown error".
    const int reason = errno;
    SetError(pError, reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : file.errorString());
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    SetError(pError, file.errorString());
    return false;
  }
  return true;
}

std::optional<QByteArray> tFileAccess::ReadBounded(const QString& pPath, qint64 pMaxBytes, QString* pError) {
  struct stat st {};
  if (::stat(QFile::encodeName(pPath).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    SetError(pError, ResourceHandler.getResourceString(kNotRegularSource).arg(pPath));
    return std::nullopt;
  }
  QFile file(pPath);
  if (!file.open(QIODevice::ReadOnly)) {
    SetError(pError, pPath + QStringLiteral(": ") + file.errorString());
    return std::nullopt;
  }
  QString error;
  auto data = ReadBounded(file, pMaxBytes, &error);
  if (!data) SetError(pError, pPath + QStringLiteral(": ") + error);
  return data;
}

std::optional<QByteArray> tFileAccess::ReadBounded(QIODevice& pDevice, qint64 pMaxBytes, QString* pError) {
  // One byte more than allowed tells a file that is too large from one that is just large enough.
  const QByteArray data = pDevice.read(pMaxBytes + 1);
  if (data.size() > pMaxBytes) {
    SetError(pError, ResourceHandler.getResourceString(kTooLarge).arg(pMaxBytes));
    return std::nullopt;
  }
  return data;
}
