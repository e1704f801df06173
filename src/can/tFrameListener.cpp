/*
 * Queues frames between the bus thread, which fills the queue when dispatching, and the protocol's
 * thread, which empties it from the front, all under the bus's mutex. The bus holds a plain
 * pointer from construction to destruction, so it must outlive the listener.
 */
#include "can/tFrameListener.h"

#include "can/tCanBus.h"
#include "common/tCancelToken.h"

tFrameListener::tFrameListener(tCanBus& bus, Filter filter) : mBus(bus), mFilter(std::move(filter)) {
  mBus.attach(this);
}

tFrameListener::~tFrameListener() {
  mBus.detach(this);
}

bool tFrameListener::wait(const std::function<bool(const CanMsg&)>& matches, uint32_t timeoutMs,
                          CanMsg& out) {
  const auto started = tCanBus::clock::now();
  bool found = false;
  std::unique_lock lock(mBus.mMutex);
  // Runs with the bus's mutex held, so matches must be quick and must not call the bus or this
  // listener. Frames behind the match stay queued.
  const auto result = mBus.waitLocked(lock, started + std::chrono::milliseconds(timeoutMs), [&] {
    while (!mFrames.empty()) {
      const CanMsg m = mFrames.front();
      mFrames.pop_front();
      if (matches(m)) {
        out = m;
        found = true;
        return true;
      }
    }
    return false;
  });
  lock.unlock();
  if (result != tCanBus::WaitResult::Answered) mBus.addUnanswered(started);
  return found;
}

bool tFrameListener::take(CanMsg& out) {
  std::lock_guard lock(mBus.mMutex);
  if (mFrames.empty()) return false;
  out = mFrames.front();
  mFrames.pop_front();
  return true;
}

void tFrameListener::arm() {
  std::lock_guard lock(mBus.mMutex);
  mArmed = true;
}

uint64_t tFrameListener::droppedFrames() const {
  std::lock_guard lock(mBus.mMutex);
  return mDropped;
}
