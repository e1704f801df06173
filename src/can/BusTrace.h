#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "can/ICanFrameTap.h"

class PcanDriver;

// Records every frame that passes the driver to a file in the candump log format of the Linux CAN
// utilities, one frame per line: "(1436509052.249713) can0 605#4018100100000000 T", a remote frame as
// "123#R" or "123#R4", a 29-bit identifier as eight hex digits, and the direction as candump marks it
// (T sent by this program, R received). Lines are collected in a small
// buffer that is written out when it fills and at least every quarter second by a writer thread, so
// that a crash loses well under a second of the trace and memory does not grow with it.
// While recording, the lines go to FILE.part beside the file; it replaces the file when the recording
// ends (or at flush()) and every write went through, so that a full disk or a file-size limit leaves an
// earlier file of that name whole. After a crash FILE.part holds the frames up to it.
class BusTrace : public ICanFrameTap {
 public:
  BusTrace() = default;
  ~BusTrace() override;
  BusTrace(const BusTrace&) = delete;
  BusTrace& operator=(const BusTrace&) = delete;

  // Creates (or empties) the file and starts recording the driver's frames under the interface name.
  // False with errorText() when the file cannot be created, or when the name is taken by something other
  // than a regular file (a FIFO, a device).
  bool start(const QString& fileName, const QString& interfaceName, PcanDriver& driver);
  // The same without a driver: the frames come in through frame() from whoever carries them.
  bool start(const QString& fileName, const QString& interfaceName);
  // Writes out what is collected so far and puts the file in place (any thread, for a program that is
  // about to end: later frames still reach the file, but a failed write then no longer keeps the old one).
  void flush();
  // The interface name of the lines from now on.
  void setInterfaceName(const QString& interfaceName);
  // Stops recording and closes the file; false with errorText() when a write failed meanwhile (the file
  // is then as it was before the start).
  bool stop();
  bool recording() const { return mWriter.joinable(); }
  QString fileName() const { return mFileName; }
  // Where the lines go until the file is put in place.
  static QString PartFileName(const QString& fileName) { return fileName + QStringLiteral(".part"); }
  QString errorText() const;

  void frame(const CanMsg& msg, bool transmitted, time_point when) override;

  // One line of the log without its line end.
  static QByteArray CandumpLine(const CanMsg& msg, const QByteArray& interfaceName, time_point when,
                                bool transmitted);
  // The interface name written for a channel text: "socketcan:can0" -> "can0",
  // "virtualcan:tcp://127.0.0.1:35468/can0" -> "can0", "sim:..." -> "sim".
  static QString InterfaceName(const QString& channel);

  // Buffer size at which lines are written at once, and the writer thread's period.
  static constexpr int cBufferLimit = 64 * 1024;
  static constexpr std::chrono::milliseconds cFlushPeriod{250};

 private:
  void writeOutLocked();
  // Syncs the part file and renames it to the file, once; false (the part file removed) on a failure.
  bool putInPlaceLocked();
  void closeLocked();
  void writerLoop();

  PcanDriver* mDriver = nullptr;
  QString mFileName;
  QByteArray mInterface;
  std::FILE* mFile = nullptr;
  bool mSettled = false;  // the part file has become the file, or was removed after a failure
  QByteArray mBuffer;
  mutable std::mutex mMutex;
  std::condition_variable mWake;
  std::thread mWriter;
  bool mStopping = false;
  QString mError;
};
