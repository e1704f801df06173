#pragma once

#include <QCanBusDevice>
#include <chrono>
#include <memory>
#include <mutex>

class QEventLoop;

#include "drivers/CanChannel.h"

// A real (or Qt-virtual) adapter reached through a Qt Serial Bus plugin. Qt delivers frames through the
// event loop of the thread that opened the channel (the caller's bus thread, which calls everything but
// wake()): a read runs that thread's loop until a frame comes, the time-out passes or wake() is called.
class QtCanChannel : public CanChannel {
 public:
  QtCanChannel(const QString& plugin, const QString& interfaceName);
  ~QtCanChannel() override;
  uint32_t open(uint32_t bitRate) override;
  uint32_t close() override;
  uint32_t status() override;
  uint32_t write(const CanMsg& msg) override;
  uint32_t read(CanMsg& msg) override;
  uint32_t readTimeout(CanMsg& msg, uint32_t timeoutMs) override;
  void wake() override;

 private:
  using Clock = std::chrono::steady_clock;
  // What ends a run of the thread's event loop besides its time-out.
  enum class Until { Received, Written, StateChanged };
  // Runs the reading thread's event loop (the one place the channel does) until a frame arrives
  // (Received, which wake() also ends), the queued frames were written (Written), the device's state
  // changed (StateChanged) or timeoutMs pass.
  // The reading thread (the program's bus thread) has no loop of its own: this is its only event pump,
  // never one inside another, and the Qt device it owns gets its events only here.
  void runLoop(uint32_t timeoutMs, Until until);
  // runLoop until the deadline; false (and nothing run) when it has passed.
  bool runLoopUntil(Clock::time_point deadline, Until until);
  bool connectAt(uint32_t bitRate, bool setBitRate);
  // The bit rate an interface already runs at (SocketCAN), or 0 when unknown.
  uint32_t currentBitRate() const;
  // SocketCAN: opens an interface that is up at the wanted bit rate (or has none, a virtual one) without
  // asking Qt to set it; refuses one that is down or at another rate. Negative: the interface is unknown
  // to the kernel, the general way (through Qt) says why.
  int64_t openSocketCan(uint32_t bitRate);
  // The driver code and text of a write the plugin refused, after what the kernel reports.
  uint32_t writeFailed();
  bool takeFrame(CanMsg& msg);

  QString mPlugin;
  QString mInterface;
  std::unique_ptr<QCanBusDevice> mDevice;
  std::mutex mWakeMutex;
  QEventLoop* mLoop = nullptr;  // the running read's loop (guarded by mWakeMutex)
  bool mWakeRequested = false;  // guarded by mWakeMutex
  uint32_t mBitRate = 0;
};
