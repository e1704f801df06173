#pragma once

#include <QString>

// One calibration of a node at a time: a lock file in the record folder for the channel and the node,
// held with an advisory lock on the open file. The system drops the lock with the last open descriptor,
// so a run that was killed never leaves the node locked; a second run on the same channel and node, in
// this process or another, is refused at its start.
class tCalibrationLock {
 public:
  enum class tResult { Locked, Busy, Failed };

  tCalibrationLock() = default;
  ~tCalibrationLock();
  tCalibrationLock(const tCalibrationLock&) = delete;
  tCalibrationLock& operator=(const tCalibrationLock&) = delete;

  // Takes the lock of pChannel / pNode in pFolder without waiting. Failed (the file could not be opened,
  // pError says why) and Busy leave nothing held.
  tResult Take(const QString& pFolder, const QString& pChannel, int pNode, QString& pError);
  // Take, with the text that says why it was refused (the node is being calibrated, or the lock file
  // could not be opened).
  bool TakeOrSay(const QString& pFolder, const QString& pChannel, int pNode, QString& pReason);
  void Release();
  bool Held() const { return mFd >= 0; }

  // "calibrating <channel> node <n>.lock", the channel reduced to characters safe in a file name.
  static QString FileName(const QString& pChannel, int pNode);

 private:
  int mFd = -1;
};
