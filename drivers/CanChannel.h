#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "can/CanMsg.h"

// One open CAN channel inside the driver library. Every call keeps the driver's synchronous
// contract: results are driver codes, reads return a frame or CAN_ERR_QRCVEMPTY.
class CanChannel {
 public:
  virtual ~CanChannel() = default;
  virtual uint32_t open(uint32_t bitRate) = 0;
  virtual uint32_t close() = 0;
  virtual uint32_t status() = 0;
  virtual uint32_t write(const CanMsg& msg) = 0;
  virtual uint32_t read(CanMsg& msg) = 0;
  virtual uint32_t readTimeout(CanMsg& msg, uint32_t timeoutMs) = 0;
  // Makes a waiting readTimeout return at once, or the next one when none waits. Called from another
  // thread than the one that reads (the only call that is).
  virtual void wake() = 0;

  // Why the last call failed, in words (empty when there is nothing to say).
  QString errorText() const { return mError; }

  // Builds the channel a channel text names: "sim", "sim:DEVICES", "PLUGIN:INTERFACE" (any Qt Serial
  // Bus plugin, such as socketcan, peakcan or virtualcan). Null with a message for a bad text.
  static std::unique_ptr<CanChannel> create(const QString& channelText, QString& error);

 protected:
  QString mError;
};
