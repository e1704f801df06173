#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "can/CanMsg.h"
#include "can/tSdoTracker.h"
#include "can/tThreadPriority.h"

class PcanDriver;
class QThread;
class tFrameListener;

// An SDO request kept back at the last moment: its node sent an answer no request explains just before it
// would have left. Nothing was sent; wait for the slot again. (Beside the driver's codes and
// CAN_ERR_CANCELLED.)
constexpr uint32_t CAN_ERR_SDO_HELD = 0x20000;

// The process's CAN bus: one bus thread owns the open channel (every call into the driver library runs
// there) and reads it all the time, idle or not. Each frame read goes, in order, to the driver's taps
// (bus trace, monitor feed), to the SDO exchange whose answer it is, and to the armed frame listeners; a
// frame that nobody waits for is dropped at once, so memory stays flat whatever the bus carries.
//
// Exchanges run on the caller's thread (a job's worker, the command line's main thread): a request is
// handed to the bus thread, which sends it and registers what answers it at that moment; the caller
// then waits for its own answer only. Waits end at their deadline whatever the bus carries, and at once
// when the running job is cancelled (see tCancelToken).
class tCanBus {
 public:
  using clock = std::chrono::steady_clock;
  enum class WaitResult { Answered, TimedOut, Cancelled };

  // The process's bus. It is shut down when the application object goes (see Shutdown()).
  static tCanBus& process();
  explicit tCanBus(PcanDriver& driver);
  // Stops the bus thread without a call into the driver library: at the process's exit the library's and
  // the simulation's own objects may be gone already. A channel still open is left to the system then.
  ~tCanBus();
  tCanBus(const tCanBus&) = delete;
  tCanBus& operator=(const tCanBus&) = delete;

  PcanDriver& driver() { return mDriver; }

  // Opens the loaded library's channel on the bus thread (started here when needed); reading starts.
  // An open channel is closed first, as by Close().
  uint32_t Init(uint16_t btr, uint8_t hwType, uint16_t ioPort, uint8_t irq);
  // Stops reading and closes the channel. Requests of ours that were given up are waited for first,
  // until their late answers came or were forgotten (a cancel of the running job ends that wait), so
  // that the next run on the bus, in this process or another, never takes them for its own.
  uint32_t Close();
  uint32_t Status();
  bool isOpen() const { return mOpen.load(); }
  // Closes an open channel on the bus thread (where it was opened), then stops that thread and waits for
  // it. Every call after it is refused (CAN_ERR_ILLCLIENT), also one of a job still running. The process's
  // bus is shut down so when the application object goes, before the objects of the driver library and
  // the simulation go at exit.
  void Shutdown();

  // Sends a frame. A listener given is armed the moment the frame leaves; an SDO waiter given takes
  // the answer to the request (the frame must be an SDO request). Such a request is kept back
  // (CAN_ERR_SDO_HELD) when the frames that came before it make its slot busy again.
  uint32_t Write(const CanMsg& msg, tFrameListener* listener = nullptr, tSdoTracker::Waiter* sdo = nullptr);
  // Waits until no request of ours with this request's multiplexer that was given up still awaits its
  // answer (it comes late, or is forgotten), and its node has sent no stray answer (one that no request
  // seen on this channel explains) for one time-out, or the job is cancelled. A late answer of ours still
  // expected ends the wait as a time-out after one time-out; a node still sending answers from before
  // this channel opened (they may trickle in on a busy machine) is waited for up to the recognised late
  // span (tSdoTracker::keepSpan): the request's own time-out starts when it is sent.
  // The time-out is the one in use from now on: other masters' requests keep their place in line for
  // it and the recognised late span (tSdoTracker::keepSpan).
  WaitResult AwaitSdoSlot(const CanMsg& request, std::chrono::milliseconds timeout);
  // Waits for the answer of a request sent with Write(..., sdo). Unless answered, the request is given
  // up: its answer is dropped when it comes.
  WaitResult WaitSdo(tSdoTracker::Waiter& waiter, std::chrono::milliseconds timeout);

  // Frames read by the bus thread so far; time spent in waits that ended without an answer.
  uint64_t framesRead() const { return mFramesRead.load(); }
  std::chrono::nanoseconds unansweredWaitTime() const { return std::chrono::nanoseconds(mUnanswered.load()); }
  // How far the bus thread was raised ahead of other threads (normal until it runs).
  tThreadPriority::Raised busThreadPriority() const { return mPriority.load(); }
  // Requests whose answers are still expected (for tests).
  size_t outstandingSdoRequests();

 private:
  friend class tFrameListener;
  struct Task {
    std::function<uint32_t()> fn;
    uint32_t result = 0;
    bool done = false;
  };

  uint32_t onBusThread(std::function<uint32_t()> fn);
  void ensureThread();
  void run();
  void runTasks();
  void readOnce();
  // Dispatches what the receive queue already holds (bus thread).
  void drainReceived();
  void dispatch(const CanMsg& msg);
  void attach(tFrameListener* listener);
  void detach(tFrameListener* listener);
  void addUnanswered(clock::time_point since);
  // Waits until no request of ours that was given up may still be answered (caller's thread).
  void settleGivenUp();
  // Waits on mChanged until done() or the deadline or a cancel; the lock is held.
  WaitResult waitLocked(std::unique_lock<std::mutex>& lock, clock::time_point deadline,
                        const std::function<bool()>& done);

  PcanDriver& mDriver;
  std::unique_ptr<QThread> mThread;
  std::mutex mMutex;
  std::condition_variable mChanged;  // a frame was delivered or a task finished
  std::condition_variable mWork;     // a task waits (the bus thread sleeps on it while closed)
  std::deque<Task*> mTasks;
  bool mStop = false;
  bool mLeaveOpen = false;  // the thread ends without closing the channel (at exit)
  std::atomic<bool> mOpen{false};
  std::atomic<bool> mReading{false};  // the bus thread is inside a read of the library
  std::atomic<uint64_t> mFramesRead{0};
  std::atomic<int64_t> mUnanswered{0};
  std::atomic<tThreadPriority::Raised> mPriority{tThreadPriority::Raised::None};
  tSdoTracker mSdo;
  std::vector<tFrameListener*> mListeners;
};
