#include "sim/SimPort.h"

#include <thread>

namespace sim {

namespace {
constexpr std::chrono::microseconds kAwakeWait{2500};
}  // namespace

SimPort::SimPort(SimBus& bus, size_t capacity) : mBus(bus), mCapacity(capacity) {
  mBus.attach(this);
}

SimPort::~SimPort() {
  mBus.detach(this);
}

void SimPort::receive(const CanMsg& msg) {
  if (mQueue.size() >= mCapacity) {
    mOverrun = true;
    return;
  }
  mQueue.push_back(msg);
}

uint32_t SimPort::write(const CanMsg& msg) {
  if (msg.Len > 8) return CAN_ERR_ILLPARAMVAL;
  std::lock_guard lock(mBus.mutex());
  if (const uint32_t refused = mBus.writeRefusal()) return refused;
  mBus.send(this, msg);
  return CAN_ERR_OK;
}

uint32_t SimPort::read(CanMsg& msg) {
  std::lock_guard lock(mBus.mutex());
  if (mQueue.empty()) mBus.pump();
  if (mQueue.empty()) return CAN_ERR_QRCVEMPTY;
  msg = mQueue.front();
  mQueue.pop_front();
  return CAN_ERR_OK;
}

uint32_t SimPort::readTimeout(CanMsg& msg, uint32_t timeoutMs) {
  const auto deadline = SimBus::clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const uint32_t rc = read(msg);
    if (rc == CAN_ERR_OK) return rc;
    const auto now = SimBus::clock::now();
    if (now >= deadline) return CAN_ERR_QRCVEMPTY;
    if (mWakeRequested.exchange(false)) return CAN_ERR_QRCVEMPTY;
    std::optional<SimBus::clock::time_point> due;
    bool timed;
    {
      std::lock_guard lock(mBus.mutex());
      due = mBus.nextDue();
      timed = mBus.timing().enabled();
    }
    const auto wake = due && *due < deadline ? *due : deadline;
    if (!timed) {
      std::unique_lock lock(mWakeMutex);
      mWakeCv.wait_until(lock, wake, [this] { return mWakeRequested.load(); });
      continue;
    }
    // On the timed bus the next frame ends within a frame time (up to about 1.2 ms at 125 kbit/s): a
    // late wake-up would stretch the bus time, and on a busy machine a thread that sleeps that briefly
    // wakes milliseconds late. So waits up to two frames are waited out awake, and longer ones sleep
    // until shortly before the frame ends. The awake wait does not yield either: on a busy machine a
    // yield hands the processor to another program for a whole time slice.
    if (wake - now > kAwakeWait) {
      std::unique_lock lock(mWakeMutex);
      mWakeCv.wait_until(lock, wake - kAwakeWait / 2, [this] { return mWakeRequested.load(); });
    }
  }
}

void SimPort::wake() {
  {
    std::lock_guard lock(mWakeMutex);
    mWakeRequested.store(true);
  }
  mWakeCv.notify_all();
}

uint32_t SimPort::status() const {
  std::lock_guard lock(mBus.mutex());
  return mOverrun ? CAN_ERR_QOVERRUN : CAN_ERR_OK;
}

}  // namespace sim
