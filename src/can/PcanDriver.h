#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "can/CanMsg.h"
#include "can/ICanFrameTap.h"

// Binds one PCAN driver library at run time. Hardware type 0 selects the USB library, 2, 3, 5 and 6
// the dongle library. The program's own folder is searched first, then the system search path.
// The process holds one instance (process()), loaded at the first adapter open and released at exit;
// tests may create their own instances to look at the loader in isolation.
class PcanDriver {
 public:
  PcanDriver();
  ~PcanDriver();
  PcanDriver(const PcanDriver&) = delete;
  PcanDriver& operator=(const PcanDriver&) = delete;

  static PcanDriver& process();

  // Folders searched before the system search path; by default the program's own folder.
  void setSearchDirs(const QStringList& dirs) { mSearchDirs = dirs; }
  // Whether the system search path is tried after the folders (tests switch it off).
  void setUseSystemPath(bool use) { mUseSystemPath = use; }
  // The channel handed to the library before CAN_Init (when the library takes one).
  void setChannel(const QString& channel) { mChannel = channel; }
  QString channel() const { return mChannel; }

  // Loads the library for the hardware type unless one is loaded already; raises on failure.
  void Load(uint8_t hwType);
  bool isLoaded() const { return mHandle != nullptr; }
  QString loadedPath() const { return mPath; }
  static QString libraryFileName(uint8_t hwType);

  uint32_t Init(uint16_t btr, uint8_t hwType, uint16_t ioPort, uint8_t irq);
  uint32_t Close();
  uint32_t Status();
  uint32_t Write(CanMsg& msg);
  uint32_t Read(CanMsg& msg);
  // Waits up to timeoutMs for a frame; without the library's timed read it polls gently.
  uint32_t ReadTimeout(CanMsg& msg, uint32_t timeoutMs);
  bool hasTimedRead() const { return mReadTimeout != nullptr; }
  // Makes a waiting ReadTimeout return at once (any thread); without the library's wake entry point the
  // read simply runs to its time-out.
  void Wake();
  bool hasWake() const { return !(mReadTimeout && mUseTimedRead) || mWake != nullptr; }
  // Whether ReadTimeout uses the library's timed read where there is one (a benchmark switches it off to
  // measure the waiting of a library without it).
  void setUseTimedRead(bool use) { mUseTimedRead = use; }
  // The library's explanation of its last failure, when it offers one.
  QString lastErrorText() const;

  // Taps see every frame written or read through this driver (bus trace, live monitor). They are called
  // on the thread that reads and writes (the bus thread) and may be added and removed from any thread.
  void addTap(ICanFrameTap* tap);
  void removeTap(ICanFrameTap* tap);
  // True while a write or read call is inside the library (a reader outside the exchanges waits).
  bool inCall() const { return mCallDepth > 0; }
  // Time spent in timed reads that ended without a frame: waits for answers that did not come.
  std::chrono::nanoseconds unansweredWaitTime() const { return mUnansweredWait; }

 private:
  void requireLoaded() const;
  void tapRead(uint32_t rc, const CanMsg& msg);

  void callTaps(const CanMsg& msg, bool transmitted);

  std::mutex mWakeMutex;  // the polling wait of a library without a timed read sleeps on mWakeCv
  std::condition_variable mWakeCv;
  bool mWakeRequested = false;
  std::mutex mTapMutex;
  std::vector<ICanFrameTap*> mTaps;
  int mCallDepth = 0;
  std::chrono::nanoseconds mUnansweredWait{};

  void* mHandle = nullptr;
  QString mPath;
  QStringList mSearchDirs;
  bool mUseSystemPath = true;
  bool mUseTimedRead = true;
  QString mChannel;
  bool mDongleLibrary = false;
  CAN_Init_DNG_t mInitDongle = nullptr;
  CAN_Init_USB_t mInitUsb = nullptr;
  CAN_Close_t mClose = nullptr;
  CAN_Status_t mStatus = nullptr;
  CAN_Write_t mWrite = nullptr;
  CAN_Read_t mRead = nullptr;
  CAN_VersionInfo_t mVersionInfo = nullptr;
  CAN_SetChannel_t mSetChannel = nullptr;
  CAN_ReadTimeout_t mReadTimeout = nullptr;
  CAN_GetErrorText_t mErrorText = nullptr;
  CAN_Wake_t mWake = nullptr;
};
