/*
 * Frames enter through frame(), which appends one line each to a buffer; the buffer goes to the
 * part file when it is full, at the writer thread's period, or on flush and stop. One mutex guards
 * the buffer, the file and the error text, and the methods ending in Locked expect it to be held.
 * The first error is kept: it stops further writing and, if the part file is not yet in place,
 * prevents the rename. stop() ends the tap, then the thread, then the file.
 */
#include "can/BusTrace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "can/CanFrameText.h"
#include "can/PcanDriver.h"
#include "common/tFileAccess.h"

BusTrace::~BusTrace() {
  // A std::thread destroyed while joinable terminates the program, so the writer is joined here at
  // the latest.
  stop();
}

bool BusTrace::start(const QString& fileName, const QString& interfaceName, PcanDriver& driver) {
  if (!start(fileName, interfaceName)) return false;
  mDriver = &driver;
  // Registered only once the file is open, so a failed start leaves no tap behind.
  driver.addTap(this);
  return true;
}

bool BusTrace::start(const QString& fileName, const QString& interfaceName) {
  // An earlier recording has to end first: assigning to a joinable mWriter would terminate the
  // program.
  stop();
  const QString part = PartFileName(fileName);
  QString problem = tFileAccess::TargetProblem(fileName);
  if (problem.isEmpty()) problem = tFileAccess::TargetProblem(part);
  std::FILE* file = problem.isEmpty() ? std::fopen(QFile::encodeName(part).constData(), "wb") : nullptr;
  // Copied at once, because later calls may overwrite errno.
  const int openError = errno;
  {
    std::lock_guard lock(mMutex);
    mError.clear();
    if (!file) {
      mError = problem.isEmpty() ? QString::fromLocal8Bit(std::strerror(openError)) : problem;
      return false;
    }
    // The file keeps the permissions an earlier file of that name had.
    struct stat old {};
    if (::stat(QFile::encodeName(fileName).constData(), &old) == 0)
      ::fchmod(::fileno(file), old.st_mode & 07777);
    mFile = file;
    mSettled = false;
    mFileName = fileName;
    mInterface = interfaceName.toUtf8();
    mBuffer.clear();
    mBuffer.reserve(cBufferLimit + 128);
    mStopping = false;
  }
  mWriter = std::thread([this] { writerLoop(); });
  return true;
}

void BusTrace::setInterfaceName(const QString& interfaceName) {
  std::lock_guard lock(mMutex);
  mInterface = interfaceName.toUtf8();
}

void BusTrace::flush() {
  std::lock_guard lock(mMutex);
  writeOutLocked();
  putInPlaceLocked();
}

bool BusTrace::stop() {
  if (mDriver) {
    // Done without holding mMutex, which frame() locks itself.
    mDriver->removeTap(this);
    mDriver = nullptr;
  }
  if (mWriter.joinable()) {
    {
      // The lock ends before join(): the writer needs the mutex to wake up and leave its loop, so
      // holding it would deadlock.
      std::lock_guard lock(mMutex);
      mStopping = true;
    }
    mWake.notify_all();
    mWriter.join();
  }
  std::lock_guard lock(mMutex);
  closeLocked();
  return mError.isEmpty();
}

bool BusTrace::putInPlaceLocked() {
  if (!mFile || mSettled) return mError.isEmpty();
  // Set before the attempt, so a failure is not tried again.
  mSettled = true;
  const QByteArray part = QFile::encodeName(PartFileName(mFileName));
  // Synced before the rename, so that the final name does not come to stand for data still missing
  // on disk. The descriptor stays valid across the rename, which lets later frames reach the
  // renamed file.
  if (mError.isEmpty() && ::fdatasync(::fileno(mFile)) != 0)
    mError = QString::fromLocal8Bit(std::strerror(errno));
  if (mError.isEmpty() && ::rename(part.constData(), QFile::encodeName(mFileName).constData()) != 0)
    mError = QString::fromLocal8Bit(std::strerror(errno));
  if (!mError.isEmpty()) {
    // What did not reach the disk whole is not kept: the file stays as it was.
    ::unlink(part.constData());
    return false;
  }
  return true;
}

void BusTrace::closeLocked() {
  if (!mFile) return;
  writeOutLocked();
  if (std::fflush(mFile) != 0 && mError.isEmpty()) mError = QString::fromLocal8Bit(std::strerror(errno));
  putInPlaceLocked();
  if (std::fclose(mFile) != 0 && mError.isEmpty()) mError = QString::fromLocal8Bit(std::strerror(errno));
  mFile = nullptr;
}

QString BusTrace::errorText() const {
  std::lock_guard lock(mMutex);
  return mError;
}

void BusTrace::frame(const CanMsg& msg, bool transmitted, time_point when) {
  std::lock_guard lock(mMutex);
  // Frames that arrive after closing are ignored.
  if (!mFile) return;
  const QByteArray line = CandumpLine(msg, mInterface, when, transmitted);
  mBuffer += line;
  mBuffer += '\n';
  if (mBuffer.size() >= cBufferLimit) writeOutLocked();
}

void BusTrace::writeOutLocked() {
  if (!mFile || mBuffer.isEmpty()) return;
  // After a failed write the trace stops growing; the reason stays for stop() to report.
  if (mError.isEmpty()) {
    if (std::fwrite(mBuffer.constData(), 1, size_t(mBuffer.size()), mFile) != size_t(mBuffer.size()) ||
        std::fflush(mFile) != 0)
      mError = QString::fromLocal8Bit(std::strerror(errno));
  }
  // Emptied after an error too, so memory stays bounded while frames keep coming.
  mBuffer.clear();
}

void BusTrace::writerLoop() {
  std::unique_lock lock(mMutex);
  while (!mStopping) {
    // Waiting releases the mutex, so frames can be added meanwhile. A stop request ends the wait
    // early, and the write below still runs once more.
    mWake.wait_for(lock, cFlushPeriod, [this] { return mStopping; });
    writeOutLocked();
  }
}

QByteArray BusTrace::CandumpLine(const CanMsg& msg, const QByteArray& interfaceName, time_point when,
                                 bool transmitted) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  char buf[96];
  // 1436509052249713 microseconds become 1436509052.249713; the zero padding turns a remainder of
  // 5 into .000005.
  const int n = std::snprintf(buf, sizeof buf, "(%lld.%06lld) ", static_cast<long long>(us / 1000000),
                              static_cast<long long>(us % 1000000));
  QByteArray line(buf, n);
  line += interfaceName;
  line += ' ';
  line += CanFrameText::Format(msg);
  line += transmitted ? " T" : " R";
  return line;
}

QString BusTrace::InterfaceName(const QString& channel) {
  QString name = channel.trimmed();
  // Tested before the prefix is cut, as "sim:abc" would otherwise become "abc".
  if (name == QLatin1String("sim") || name.startsWith(QLatin1String("sim:"))) return QStringLiteral("sim");
  const int colon = name.indexOf(QLatin1Char(':'));
  if (colon >= 0) name = name.mid(colon + 1);
  // A URL-like interface (virtualcan:tcp://host:port/can0) ends in the interface's own name.
  const int slash = name.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) name = name.mid(slash + 1);
  // The log's fields are separated by blanks: keep the name to one plain word.
  static const QRegularExpression kOther(QStringLiteral("[^A-Za-z0-9_.-]"));
  // "socketcan:my bus" ends up as "my_bus".
  name.replace(kOther, QStringLiteral("_"));
  return name.isEmpty() ? QStringLiteral("can0") : name.left(32);
}
