#pragma once

#include <QCanBusDevice>
#include <memory>

#include "drivers/CanChannel.h"

// A real (or Qt-virtual) adapter reached through a Qt Serial Bus plugin. Qt delivers frames through
// the event loop; reads let Qt take in pending frames without handing user input to any window.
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

 private:
  bool connectAt(uint32_t bitRate, bool setBitRate);
  // The bit rate an interface already runs at (SocketCAN), or 0 when unknown.
  uint32_t currentBitRate() const;
  bool takeFrame(CanMsg& msg);

  QString mPlugin;
  QString mInterface;
  std::unique_ptr<QCanBusDevice> mDevice;
};
