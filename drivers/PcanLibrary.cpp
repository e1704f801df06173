// The driver library's C entry points. Built twice: libpcan_usb.so (two-argument CAN_Init) and
// libpcan_dng.so (five-argument CAN_Init, PCAN_DONGLE). Besides the six classic entry points it
// offers CAN_SetChannel (which channel CAN_Init opens), CAN_ReadTimeout (a read that waits) and
// CAN_GetErrorText (why the last call failed) and CAN_Wake (ends a waiting CAN_ReadTimeout from another
// thread). Every call but CAN_Wake comes from one thread, the caller's bus thread.

#include <cstring>
#include <memory>
#include <mutex>

#include "can/BitTiming.h"
#include "can/CanMsg.h"
#include "drivers/CanChannel.h"

#define SENDARO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct LibraryState {
  QString channelSpec = QStringLiteral("socketcan:can0");
  std::unique_ptr<CanChannel> channel;
  QString lastError;
  // Held while a write sets lastError and while CAN_GetErrorText, called from other threads, reads it.
  std::mutex errorMutex;
  // Held while the channel is replaced or closed, and by CAN_Wake: the one call from another thread.
  std::mutex channelMutex;
};

// Never destroyed: at the process's exit the static objects of this library may go before the caller has
// stopped its bus thread, and a channel torn down under a running read (on another thread than the one
// that opened it) corrupts memory. The system reclaims the channel with the process.
LibraryState& state() {
  static LibraryState* s = new LibraryState;
  return *s;
}

uint32_t initChannel(uint16_t btr) {
  LibraryState& s = state();
  s.lastError.clear();
  if (s.channel) {
    std::lock_guard lock(s.channelMutex);
    s.channel->close();
    s.channel.reset();
  }
  const uint32_t rate = BitRateOfTiming(btr);
  if (rate == 0) {
    s.lastError = QStringLiteral("Unknown bit-timing word 0x%1").arg(btr, 4, 16, QLatin1Char('0'));
    return CAN_ERR_ILLPARAMVAL;
  }
  QString error;
  std::unique_ptr<CanChannel> channel = CanChannel::create(s.channelSpec, error);
  if (!channel) {
    s.lastError = error;
    return CAN_ERR_ILLPARAMVAL;
  }
  const uint32_t rc = channel->open(rate);
  if (rc != CAN_ERR_OK) {
    s.lastError = channel->errorText();
    return rc;
  }
  std::lock_guard lock(s.channelMutex);
  s.channel = std::move(channel);
  return CAN_ERR_OK;
}

}  // namespace

#ifdef PCAN_DONGLE
SENDARO_EXPORT uint32_t CAN_Init(uint16_t wBTR0BTR1, int /*CANMsgType*/, int /*CANHwType*/,
                                 uint32_t /*IO_Port*/, uint16_t /*Interrupt*/) {
  return initChannel(wBTR0BTR1);
}
#else
SENDARO_EXPORT uint32_t CAN_Init(uint16_t wBTR0BTR1, int /*CANMsgType*/) {
  return initChannel(wBTR0BTR1);
}
#endif

SENDARO_EXPORT uint32_t CAN_Close() {
  LibraryState& s = state();
  if (!s.channel) return CAN_ERR_OK;
  std::lock_guard lock(s.channelMutex);
  const uint32_t rc = s.channel->close();
  s.channel.reset();
  return rc;
}

SENDARO_EXPORT uint32_t CAN_Status() {
  return state().channel ? state().channel->status() : CAN_ERR_ILLCLIENT;
}

SENDARO_EXPORT uint32_t CAN_Write(CanMsg* msg) {
  if (!msg) return CAN_ERR_ILLPARAMVAL;
  LibraryState& s = state();
  if (!s.channel) return CAN_ERR_ILLCLIENT;
  const uint32_t rc = s.channel->write(*msg);
  // A refused frame says why (the interface went down, the bus is off); a frame that went out clears it.
  if (rc != CAN_ERR_OK || !s.lastError.isEmpty()) {
    std::lock_guard lock(s.errorMutex);
    s.lastError = rc != CAN_ERR_OK ? s.channel->errorText() : QString();
  }
  return rc;
}

SENDARO_EXPORT uint32_t CAN_Read(CanMsg* msg) {
  if (!msg) return CAN_ERR_ILLPARAMVAL;
  return state().channel ? state().channel->read(*msg) : CAN_ERR_QRCVEMPTY;
}

SENDARO_EXPORT uint32_t CAN_ReadTimeout(CanMsg* msg, uint32_t timeoutMs) {
  if (!msg) return CAN_ERR_ILLPARAMVAL;
  return state().channel ? state().channel->readTimeout(*msg, timeoutMs) : CAN_ERR_QRCVEMPTY;
}

SENDARO_EXPORT uint32_t CAN_Wake() {
  LibraryState& s = state();
  std::lock_guard lock(s.channelMutex);
  if (s.channel) s.channel->wake();
  return CAN_ERR_OK;
}

SENDARO_EXPORT uint32_t CAN_VersionInfo(char* buffer) {
  static const char kInfo[] = "Sendaro CAN driver " SENDARO_VERSION " (Qt Serial Bus and simulation)";
  if (buffer) std::memcpy(buffer, kInfo, sizeof kInfo);
  return CAN_ERR_OK;
}

SENDARO_EXPORT uint32_t CAN_SetChannel(const char* channel) {
  if (!channel || !*channel) return CAN_ERR_ILLPARAMVAL;
  state().channelSpec = QString::fromUtf8(channel);
  return CAN_ERR_OK;
}

SENDARO_EXPORT uint32_t CAN_GetErrorText(char* buffer, uint32_t size) {
  if (!buffer || size == 0) return CAN_ERR_ILLPARAMVAL;
  LibraryState& s = state();
  std::unique_lock lock(s.errorMutex);
  const QByteArray text = s.lastError.toUtf8();
  lock.unlock();
  const size_t n = std::min<size_t>(size - 1, size_t(text.size()));
  std::memcpy(buffer, text.constData(), n);
  buffer[n] = 0;
  return CAN_ERR_OK;
}
