/*
 * Collects frames under a mutex; take() swaps the whole queue out, so the lock is held briefly and
 * the drop count restarts.
 */
#include "cli/CliMonitorTap.h"

void CliMonitorTap::frame(const CanMsg& msg, bool transmitted, time_point when) {
  std::lock_guard lock(mMutex);
  if (mFrames.size() >= cCapacity) {
    ++mDropped;
    return;
  }
  mFrames.append({msg, transmitted, when});
}

QList<CliMonitorTap::Frame> CliMonitorTap::take(qint64& pDropped) {
  std::lock_guard lock(mMutex);
  QList<Frame> frames;
  frames.swap(mFrames);
  pDropped = mDropped;
  mDropped = 0;
  return frames;
}
