#pragma once

#include <QList>
#include <mutex>

#include "can/ICanFrameTap.h"

// The frames the monitor command lists: taken from the driver's frame feed (any thread) into a bounded
// queue, which the command empties; frames that find the queue full are counted, not kept, so that memory
// stays flat on a busy bus.
class CliMonitorTap : public ICanFrameTap {
 public:
  struct Frame {
    CanMsg msg;
    bool transmitted = false;
    time_point when;
  };
  static constexpr qsizetype cCapacity = 10000;

  void frame(const CanMsg& msg, bool transmitted, time_point when) override;
  // The frames queued since the last call, and how many were dropped meanwhile.
  QList<Frame> take(qint64& pDropped);

 private:
  std::mutex mMutex;
  QList<Frame> mFrames;
  qint64 mDropped = 0;
};
