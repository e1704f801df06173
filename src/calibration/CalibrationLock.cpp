/*
 * Keeps two calibrations off the same channel and node by holding an exclusive flock on a file
 * named after both. TakeOrSay calls Take and turns its three results into true or a text for the
 * user; Take stores the descriptor in mFd only once the lock is granted. Release, which the
 * destructor also runs, unlocks and closes it, while the file itself stays in the folder.
 */
#include "calibration/CalibrationLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>

#include "calibration/CalibrationRecordFile.h"
#include "calibration/WriteSafetyTexts.h"

tCalibrationLock::~tCalibrationLock() {
  Release();
}

QString tCalibrationLock::FileName(const QString& pChannel, int pNode) {
  return QStringLiteral("calibrating %1 node %2.lock")
      .arg(tCalibrationRecordFile::SafeNamePart(pChannel))
      .arg(pNode);
}

tCalibrationLock::tResult tCalibrationLock::Take(const QString& pFolder, const QString& pChannel, int pNode,
                                                 QString& pError) {
  // A lock held from an earlier Take is given up first, even when the new attempt then fails.
  Release();
  QDir().mkpath(pFolder);
  const QString path = QDir(pFolder).filePath(FileName(pChannel, pNode));
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
  // the lock after this process was killed.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    pError = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return tResult::Failed;
  }
  // flock locks belong to the open file description: a second open of the same file, also in this
  // process, does not get it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return tResult::Busy;
    pError = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e)));
    return tResult::Failed;
  }
  mFd = fd;
  return tResult::Locked;
}

bool tCalibrationLock::TakeOrSay(const QString& pFolder, const QString& pChannel, int pNode,
                                 QString& pReason) {
  QString error;
  switch (Take(pFolder, pChannel, pNode, error)) {
    case tResult::Locked:
      return true;
    case tResult::Busy:
      pReason = CalText::Text(CalText::CalibrationLocked).arg(pNode).arg(pChannel);
      return false;
    case tResult::Failed:
      break;
  }
  pReason = CalText::Text(CalText::LockFailed).arg(FileName(pChannel, pNode), error);
  return false;
}

void tCalibrationLock::Release() {
  if (mFd < 0) return;
  ::flock(mFd, LOCK_UN);
  ::close(mFd);
  mFd = -1;
}
