#include "can/PcanDriver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <thread>

#include "common/eSendaro.h"
#include "common/tInstallLayout.h"

namespace {

// The pauses between two empty reads when the library cannot wait itself.
constexpr std::chrono::microseconds kFirstPollPause{100};
constexpr std::chrono::microseconds kLongestPollPause{4000};

}  // namespace

// The program's own folder first, then the private library folder of an installed tree.
PcanDriver::PcanDriver() : mSearchDirs(tInstallLayout::LibraryFolders()) {}

PcanDriver::~PcanDriver() {
  if (mHandle) ::dlclose(mHandle);
}

PcanDriver& PcanDriver::process() {
  static PcanDriver driver;
  return driver;
}

QString PcanDriver::libraryFileName(uint8_t hwType) {
  switch (hwType) {
    case 0:
      return QStringLiteral("libpcan_usb.so");
    case 2:
    case 3:
    case 5:
    case 6:
      return QStringLiteral("libpcan_dng.so");
    default:
      return {};
  }
}

void PcanDriver::Load(uint8_t hwType) {
  if (mHandle) return;
  const QString file = libraryFileName(hwType);
  if (file.isEmpty()) throw eSendaro(QStringLiteral("Unknown HW-Type!"));

  void* handle = nullptr;
  QString path;
  for (const QString& dir : mSearchDirs) {
    if (dir.isEmpty()) continue;
    const QString candidate = QDir(dir).filePath(file);
    if (!QFileInfo::exists(candidate)) continue;
    handle = ::dlopen(candidate.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
      path = candidate;
      break;
    }
  }
  if (!handle && mUseSystemPath) {
    handle = ::dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    path = file;
  }
  if (!handle) throw eSendaro(QStringLiteral("Can´t load driver dll!"));

  auto resolve = [&](const char* name) {
    void* sym = ::dlsym(handle, name);
    if (!sym) {
      ::dlclose(handle);
      throw eSendaro(QStringLiteral("Procedure address of \"%1\" can´t be found!").arg(QLatin1String(name)));
    }
    return sym;
  };
  // Resolved in the driver's classic order; CAN_Init serves both call forms.
  void* init = resolve("CAN_Init");
  mInitDongle = reinterpret_cast<CAN_Init_DNG_t>(init);
  mInitUsb = reinterpret_cast<CAN_Init_USB_t>(resolve("CAN_Init"));
  mClose = reinterpret_cast<CAN_Close_t>(resolve("CAN_Close"));
  mStatus = reinterpret_cast<CAN_Status_t>(resolve("CAN_Status"));
  mWrite = reinterpret_cast<CAN_Write_t>(resolve("CAN_Write"));
  mRead = reinterpret_cast<CAN_Read_t>(resolve("CAN_Read"));
  mVersionInfo = reinterpret_cast<CAN_VersionInfo_t>(resolve("CAN_VersionInfo"));
  mSetChannel = reinterpret_cast<CAN_SetChannel_t>(::dlsym(handle, "CAN_SetChannel"));
  mReadTimeout = reinterpret_cast<CAN_ReadTimeout_t>(::dlsym(handle, "CAN_ReadTimeout"));
  mErrorText = reinterpret_cast<CAN_GetErrorText_t>(::dlsym(handle, "CAN_GetErrorText"));
  mWake = reinterpret_cast<CAN_Wake_t>(::dlsym(handle, "CAN_Wake"));
  mHandle = handle;
  mPath = path;
  mDongleLibrary = hwType != 0;
}

void PcanDriver::requireLoaded() const {
  if (!mHandle) throw eSendaro(QStringLiteral("Can´t load driver dll!"));
}

uint32_t PcanDriver::Init(uint16_t btr, uint8_t hwType, uint16_t ioPort, uint8_t irq) {
  requireLoaded();
  if (mSetChannel && !mChannel.isEmpty()) {
    const uint32_t rc = mSetChannel(mChannel.toUtf8().constData());
    if (rc != CAN_ERR_OK) return rc;
  }
  // One library serves the whole run: after a change of the hardware type in the settings, CAN_Init is
  // still called in the form the loaded library takes (the dongle library needs a dongle type).
  if (mDongleLibrary) return mInitDongle(btr, 0, hwType != 0 ? hwType : 2, ioPort, irq);
  return mInitUsb(btr, 0);
}

uint32_t PcanDriver::Close() {
  requireLoaded();
  return mClose();
}

uint32_t PcanDriver::Status() {
  requireLoaded();
  return mStatus();
}

namespace {

// Counts the calls inside the library, also when one leaves by an exception.
struct CallScope {
  explicit CallScope(int& depth) : mDepth(depth) { ++mDepth; }
  ~CallScope() { --mDepth; }
  int& mDepth;
};

}  // namespace

void PcanDriver::addTap(ICanFrameTap* tap) {
  std::lock_guard lock(mTapMutex);
  if (tap && std::find(mTaps.begin(), mTaps.end(), tap) == mTaps.end()) mTaps.push_back(tap);
}

void PcanDriver::removeTap(ICanFrameTap* tap) {
  // Held while the taps are called: once this returns, the tap is called no more and may go.
  std::lock_guard lock(mTapMutex);
  mTaps.erase(std::remove(mTaps.begin(), mTaps.end(), tap), mTaps.end());
}

void PcanDriver::callTaps(const CanMsg& msg, bool transmitted) {
  std::lock_guard lock(mTapMutex);
  if (mTaps.empty()) return;
  const auto now = std::chrono::system_clock::now();
  for (ICanFrameTap* tap : mTaps) tap->frame(msg, transmitted, now);
}

void PcanDriver::tapRead(uint32_t rc, const CanMsg& msg) {
  // A frame came back unless the queue was empty or the call itself was refused (codes above the
  // status bits).
  if ((rc & CAN_ERR_QRCVEMPTY) || (rc & ~0xFFu)) return;
  callTaps(msg, false);
}

void PcanDriver::Wake() {
  {
    std::lock_guard lock(mWakeMutex);
    mWakeRequested = true;
  }
  mWakeCv.notify_all();
  if (mWake) mWake();
}

uint32_t PcanDriver::Write(CanMsg& msg) {
  requireLoaded();
  uint32_t rc;
  {
    CallScope scope(mCallDepth);
    rc = mWrite(&msg);
  }
  if (rc == CAN_ERR_OK) callTaps(msg, true);
  return rc;
}

uint32_t PcanDriver::Read(CanMsg& msg) {
  requireLoaded();
  uint32_t rc;
  {
    CallScope scope(mCallDepth);
    rc = mRead(&msg);
  }
  tapRead(rc, msg);
  return rc;
}

uint32_t PcanDriver::ReadTimeout(CanMsg& msg, uint32_t timeoutMs) {
  requireLoaded();
  uint32_t rc;
  const auto started = std::chrono::steady_clock::now();
  {
    CallScope scope(mCallDepth);
    if (mReadTimeout && mUseTimedRead) {
      rc = mReadTimeout(&msg, timeoutMs);
    } else {
      // A library without a timed read: poll, and sleep the longer the longer the queue stays empty
      // (from 100 us up to 4 ms), so that a quick answer is taken at once and a long wait costs next
      // to no CPU.
      using clock = std::chrono::steady_clock;
      const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
      std::chrono::microseconds pause = kFirstPollPause;
      while (true) {
        rc = mRead(&msg);
        const auto now = clock::now();
        if (!(rc & CAN_ERR_QRCVEMPTY) || now >= deadline) break;
        std::unique_lock lock(mWakeMutex);
        if (mWakeCv.wait_for(lock, std::min<clock::duration>(pause, deadline - now),
                             [this] { return mWakeRequested; })) {
          mWakeRequested = false;  // Wake(): return now, the caller has work
          break;
        }
        pause = std::min(pause * 2, kLongestPollPause);
      }
    }
  }
  if (rc & CAN_ERR_QRCVEMPTY) mUnansweredWait += std::chrono::steady_clock::now() - started;
  tapRead(rc, msg);
  return rc;
}

QString PcanDriver::lastErrorText() const {
  if (!mErrorText) return {};
  char buf[512] = {};
  mErrorText(buf, sizeof buf);
  return QString::fromUtf8(buf);
}
