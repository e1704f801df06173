#include "can/tCanBus.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

#include "can/PcanDriver.h"
#include "can/tFrameListener.h"
#include "can/tThreadPriority.h"
#include "common/tCancelToken.h"

namespace {

// How long one read of the bus thread waits for a frame: a library that can be woken (a request to
// send interrupts the read) waits long; one that cannot is read in short slices so that a request
// leaves at once.
constexpr uint32_t kWakeableReadMs = 100;
constexpr uint32_t kSliceReadMs = 1;
// The longest sleep of a waiting exchange before it looks at its job's cancel token again.
constexpr auto kCancelLook = std::chrono::milliseconds(10);
// Frames taken from the receive queue before a request leaves, at most (a babbling node keeps it full).
constexpr int kDrainLimit = 256;

struct TaskFailure {
  std::exception_ptr error;
};

void ShutdownProcessBus() {
  tCanBus::process().Shutdown();
}

}  // namespace

tCanBus& tCanBus::process() {
  static tCanBus bus(PcanDriver::process());
  // The application object's destructor runs this while Qt, the driver library and the simulation are
  // whole: the channel is closed on its own thread and no read is left running when static objects go.
  static const bool shutdownAtExit = [] {
    qAddPostRoutine(&ShutdownProcessBus);
    return true;
  }();
  (void)shutdownAtExit;
  return bus;
}

tCanBus::tCanBus(PcanDriver& driver) : mDriver(driver) {}

tCanBus::~tCanBus() {
  {
    std::lock_guard lock(mMutex);
    if (!mThread) return;
    mLeaveOpen = true;
    mStop = true;
    mWork.notify_all();
  }
  // A read under way ends by itself within its time (kWakeableReadMs at most).
  mThread->wait();
}

void tCanBus::Shutdown() {
  QThread* thread;
  {
    std::lock_guard lock(mMutex);
    if (!mThread) {
      mStop = true;
      return;
    }
    mStop = true;
    mWork.notify_all();
    thread = mThread.get();
  }
  if (QThread::currentThread() == thread) return;
  if (mReading.load()) mDriver.Wake();
  thread->wait();
}

void tCanBus::ensureThread() {
  if (mThread || mStop) return;
  mThread.reset(QThread::create([this] { run(); }));
  mThread->setObjectName(QStringLiteral("CAN bus"));
  mThread->start();
}

uint32_t tCanBus::onBusThread(std::function<uint32_t()> fn) {
  if (mThread && QThread::currentThread() == mThread.get()) return fn();
  std::exception_ptr failure;
  Task task;
  task.fn = [&fn, &failure]() -> uint32_t {
    try {
      return fn();
    } catch (...) {
      failure = std::current_exception();
      return CAN_ERR_ILLCLIENT;
    }
  };
  {
    std::unique_lock lock(mMutex);
    if (mStop) return CAN_ERR_ILLCLIENT;
    ensureThread();
    mTasks.push_back(&task);
    mWork.notify_all();
    if (mReading.load()) {
      lock.unlock();
      mDriver.Wake();
      lock.lock();
    }
    mChanged.wait(lock, [&] { return task.done; });
  }
  if (failure) std::rethrow_exception(failure);
  return task.result;
}

void tCanBus::run() {
  // A frame must reach its waiter at once also while other programs keep the processors busy: the bus
  // thread runs ahead of them where the system allows it. Its waiters are woken by it directly.
  mPriority.store(tThreadPriority::RaiseCurrentThread());
  bool leaveOpen = false;
  while (true) {
    runTasks();
    {
      std::unique_lock lock(mMutex);
      if (!mTasks.empty()) continue;
      if (mStop) {
        leaveOpen = mLeaveOpen;
        break;
      }
      if (!mOpen.load()) {
        mWork.wait(lock, [this] { return mStop || !mTasks.empty(); });
        continue;
      }
      mReading.store(true);
    }
    readOnce();
  }
  // The channel is closed where it was opened, while the driver library is whole.
  if (mOpen.load() && !leaveOpen) {
    mOpen.store(false);
    mDriver.Close();
  }
}

void tCanBus::runTasks() {
  while (true) {
    Task* task;
    {
      std::lock_guard lock(mMutex);
      if (mTasks.empty()) return;
      task = mTasks.front();
      mTasks.pop_front();
    }
    const uint32_t result = task->fn();
    std::lock_guard lock(mMutex);
    task->result = result;
    task->done = true;
    mChanged.notify_all();
  }
}

void tCanBus::readOnce() {
  CanMsg msg;
  const auto started = clock::now();
  const uint32_t rc = mDriver.ReadTimeout(msg, mDriver.hasWake() ? kWakeableReadMs : kSliceReadMs);
  mReading.store(false);
  const bool frame = !(rc & CAN_ERR_QRCVEMPTY) && !(rc & ~0xFFu);
  if (frame) {
    dispatch(msg);
    return;
  }
  // A channel that fails at once (lost interface) must not make the thread spin.
  if (clock::now() - started < std::chrono::milliseconds(1)) {
    std::unique_lock lock(mMutex);
    mWork.wait_for(lock, std::chrono::milliseconds(5), [this] { return mStop || !mTasks.empty(); });
  }
}

void tCanBus::drainReceived() {
  if (!mOpen.load()) return;
  CanMsg msg;
  for (int i = 0; i < kDrainLimit; ++i) {
    const uint32_t rc = mDriver.Read(msg);
    if ((rc & CAN_ERR_QRCVEMPTY) || (rc & ~0xFFu)) return;
    dispatch(msg);
  }
}

void tCanBus::dispatch(const CanMsg& msg) {
  const auto now = clock::now();
  ++mFramesRead;
  std::lock_guard lock(mMutex);
  bool delivered = false;
  mSdo.request(msg, nullptr, now);  // another master's request (its answer is not ours), or NMT
  if (mSdo.received(msg, now)) delivered = true;
  for (tFrameListener* l : mListeners) {
    if (!l->mArmed || (l->mFilter && !l->mFilter(msg))) continue;
    if (l->mFrames.size() >= tFrameListener::cCapacity) {
      ++l->mDropped;
      continue;
    }
    l->mFrames.push_back(msg);
    delivered = true;
  }
  if (delivered) mChanged.notify_all();
}

void tCanBus::settleGivenUp() {
  if (!mOpen.load() || (mThread && QThread::currentThread() == mThread.get())) return;
  std::unique_lock lock(mMutex);
  const auto until = mSdo.givenUpUntil(clock::now());
  if (!until) return;
  waitLocked(lock, *until, [&] { return !mSdo.givenUpUntil(clock::now()); });
}

uint32_t tCanBus::Init(uint16_t btr, uint8_t hwType, uint16_t ioPort, uint8_t irq) {
  settleGivenUp();
  return onBusThread([&] {
    if (mOpen.load()) {
      mOpen.store(false);
      mDriver.Close();
    }
    const uint32_t rc = mDriver.Init(btr, hwType, ioPort, irq);
    std::lock_guard lock(mMutex);
    mSdo.clear();
    mOpen.store(rc == CAN_ERR_OK);
    return rc;
  });
}

uint32_t tCanBus::Close() {
  if (!mThread) return mDriver.isLoaded() ? mDriver.Close() : CAN_ERR_OK;
  settleGivenUp();
  return onBusThread([&] {
    mOpen.store(false);
    const uint32_t rc = mDriver.Close();
    std::lock_guard lock(mMutex);
    mSdo.clear();
    return rc;
  });
}

uint32_t tCanBus::Status() {
  return onBusThread([&] { return mDriver.Status(); });
}

uint32_t tCanBus::Write(const CanMsg& msg, tFrameListener* listener, tSdoTracker::Waiter* sdo) {
  const tCancelToken* token = tCancelToken::Current();
  if (token && token->cancelled()) return CAN_ERR_CANCELLED;
  CanMsg frame = msg;
  return onBusThread([&] {
    // Looked at again when the frame is about to leave: a cancel meanwhile keeps it back.
    if (token && token->cancelled()) return uint32_t(CAN_ERR_CANCELLED);
    // What arrived before the request is dealt with first: a request of another master still in the
    // receive queue must take its place in line before this one.
    drainReceived();
    if (sdo) {
      std::lock_guard lock(mMutex);
      if (mSdo.mustWait(frame, clock::now())) return CAN_ERR_SDO_HELD;
    }
    const uint32_t rc = mDriver.Write(frame);
    if (rc != CAN_ERR_OK) return rc;
    std::lock_guard lock(mMutex);
    mSdo.request(frame, sdo, clock::now());
    if (listener) listener->mArmed = true;
    return rc;
  });
}

tCanBus::WaitResult tCanBus::waitLocked(std::unique_lock<std::mutex>& lock, clock::time_point deadline,
                                        const std::function<bool()>& done) {
  while (true) {
    if (done()) return WaitResult::Answered;
    if (tCancelToken::CurrentCancelled()) return WaitResult::Cancelled;
    const auto now = clock::now();
    if (now >= deadline) return WaitResult::TimedOut;
    mChanged.wait_until(lock, std::min(deadline, now + kCancelLook));
  }
}

tCanBus::WaitResult tCanBus::AwaitSdoSlot(const CanMsg& request, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mMutex);
  mSdo.setTimeout(timeout);
  const auto started = clock::now();
  const auto free = [&] { return !mSdo.mustWait(request, clock::now()); };
  // A late answer of our own still expected ends this request as a time-out after one time-out; a node
  // that is still settling (answers from before the channel opened) may take the recognised late span.
  const WaitResult result = waitLocked(lock, started + timeout, free);
  if (result != WaitResult::TimedOut || mSdo.givenUpPending(request, clock::now())) return result;
  return waitLocked(lock, started + tSdoTracker::keepSpan(timeout), free);
}

tCanBus::WaitResult tCanBus::WaitSdo(tSdoTracker::Waiter& waiter, std::chrono::milliseconds timeout) {
  const auto started = clock::now();
  std::unique_lock lock(mMutex);
  const WaitResult result = waitLocked(lock, started + timeout, [&] { return waiter.answered; });
  if (result != WaitResult::Answered) {
    // The answer may still come: it is dropped then, not taken by a later request. The next request
    // with its multiplexer waits for it (one time-out at most), and the channel is not closed before
    // it came or was forgotten, so that a run does not leave its answers to the next one.
    mSdo.abandon(&waiter, timeout);
    lock.unlock();
    addUnanswered(started);
  }
  return result;
}

void tCanBus::addUnanswered(clock::time_point since) {
  mUnanswered += std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - since).count();
}

size_t tCanBus::outstandingSdoRequests() {
  std::lock_guard lock(mMutex);
  return mSdo.outstanding();
}

void tCanBus::attach(tFrameListener* listener) {
  std::lock_guard lock(mMutex);
  mListeners.push_back(listener);
}

void tCanBus::detach(tFrameListener* listener) {
  std::lock_guard lock(mMutex);
  std::erase(mListeners, listener);
}
