#include "can/PcanDriver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "common/eSendaro.h"
#include "common/tInstallLayout.h"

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

uint32_t PcanDriver::Write(CanMsg& msg) {
  requireLoaded();
  return mWrite(&msg);
}

uint32_t PcanDriver::Read(CanMsg& msg) {
  requireLoaded();
  return mRead(&msg);
}

uint32_t PcanDriver::ReadTimeout(CanMsg& msg, uint32_t timeoutMs) {
  requireLoaded();
  if (mReadTimeout) return mReadTimeout(&msg, timeoutMs);
  // A library without a timed read: poll, yielding the processor between empty reads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const uint32_t rc = mRead(&msg);
    if (!(rc & CAN_ERR_QRCVEMPTY) || std::chrono::steady_clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

QString PcanDriver::lastErrorText() const {
  if (!mErrorText) return {};
  char buf[512] = {};
  mErrorText(buf, sizeof buf);
  return QString::fromUtf8(buf);
}
