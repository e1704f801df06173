/*
 * Carries frames between the attached endpoints in one of two modes. Without timing, a frame is
 * queued and delivered at once, and delayed ones wait until a send or pump() finds them due. With
 * timing, every frame first waits in mDelayed, wins arbitration, occupies the bus as mOnBus and is
 * delivered when its transmission ends. That progress happens only in pump(), and nextDue() tells
 * when the next call is worthwhile.
 */
#include "sim/SimBus.h"

#include <algorithm>

#include "sim/SimFrameTiming.h"

namespace sim {

void SimBus::attach(SimEndpoint* endpoint) {
  std::lock_guard lock(mMutex);
  // A second entry would make the endpoint receive every frame twice.
  if (std::find(mEndpoints.begin(), mEndpoints.end(), endpoint) == mEndpoints.end())
    mEndpoints.push_back(endpoint);
}

void SimBus::detach(SimEndpoint* endpoint) {
  std::lock_guard lock(mMutex);
  mEndpoints.erase(std::remove(mEndpoints.begin(), mEndpoints.end(), endpoint), mEndpoints.end());
  // Frames already sent outlive their sender. Clearing the pointer keeps a later endpoint at the
  // same address from being taken for the sender and skipped; the bit rate was stored with the
  // frame.
  for (Pending& p : mQueue)
    if (p.from == endpoint) p.from = nullptr;
  for (Delayed& d : mDelayed)
    if (d.frame.from == endpoint) d.frame.from = nullptr;
  if (mOnBus && mOnBus->frame.from == endpoint) mOnBus->frame.from = nullptr;
}

void SimBus::send(SimEndpoint* from, const CanMsg& msg) {
  if (mTiming.enabled()) return sendDelayed(from, msg, std::chrono::microseconds(0));
  releaseDue();  // delayed frames whose time has come leave before this one
  mQueue.push_back({from, msg, from ? from->bitRate() : 0});
  ++mFramesSent;
  deliverAll();
}

void SimBus::sendDelayed(SimEndpoint* from, const CanMsg& msg, std::chrono::microseconds delay) {
  if (mTiming.enabled()) {
    // Ready after the delay (answers from the end of the frame they answer); it waits for the bus then.
    const auto ready = (mDeliveryTime ? *mDeliveryTime : mTiming.now()) + std::max(delay, decltype(delay)(0));
    mDelayed.push_back({ready, {from, msg, from ? from->bitRate() : 0}});
    return;
  }
  if (delay.count() <= 0) return send(from, msg);
  mDelayed.push_back({clock::now() + delay, {from, msg, from ? from->bitRate() : 0}});
}

void SimBus::deliverAll() {
  // A receiver may send from within receive(). The nested call only queues its frame and the outer
  // loop delivers it afterwards, which keeps the order and avoids recursion.
  if (mDelivering) return;
  mDelivering = true;
  while (!mQueue.empty()) {
    const Pending p = mQueue.front();
    mQueue.pop_front();
    // Copy: a receiver may attach or detach endpoints while handling the frame.
    const std::vector<SimEndpoint*> targets = mEndpoints;
    for (SimEndpoint* ep : targets) {
      if (ep == p.from) continue;
      // An endpoint detached by an earlier receiver of this frame is still in the copy and may no
      // longer exist.
      if (std::find(mEndpoints.begin(), mEndpoints.end(), ep) == mEndpoints.end()) continue;
      // A rate of 0 on either side matches everything; otherwise a frame sent at 250000 does not
      // reach an endpoint at 125000.
      if (p.bitRate != 0 && ep->bitRate() != 0 && ep->bitRate() != p.bitRate) continue;
      ep->receive(p.msg);
    }
  }
  mDelivering = false;
}

namespace {

// Arbitration order: identifier bits first; a standard frame wins over an extended one with the same
// base identifier, a data frame over a remote frame.
uint64_t ArbitrationKey(const CanMsg& m) {
  const bool rtr = m.MsgType & MSGTYPE_RTR;
  if (!(m.MsgType & MSGTYPE_EXTENDED)) return (uint64_t(m.Id & 0x7FF) << 21) | (uint64_t(rtr) << 20);
  const uint32_t id = m.Id & 0x1FFFFFFF;
  // The two set bits make an extended frame lose to a standard one with the same base: extended
  // 0x06040000 has base 0x181 and ranks behind standard 0x181, even a remote one.
  return (uint64_t(id >> 18) << 21) | (1ull << 20) | (1ull << 19) | (uint64_t(id & 0x3FFFF) << 1) | rtr;
}

}  // namespace

bool SimBus::hasPending(const SimEndpoint* from) const {
  if (mOnBus && mOnBus->frame.from == from) return true;
  for (const Delayed& d : mDelayed)
    if (d.frame.from == from) return true;
  return false;
}

std::vector<SimBus::Delayed>::const_iterator SimBus::nextWinner(clock::time_point& start) const {
  if (mDelayed.empty()) return mDelayed.end();
  clock::time_point earliest = mDelayed.front().due;
  for (const Delayed& d : mDelayed) earliest = std::min(earliest, d.due);
  // Frames ready at 10 and 12 ms with the bus free at 15 compete at 15, and the lower key wins.
  // With the bus free at 5, the first starts alone at 10. On equal keys the earlier entry wins.
  // start stays unset when nothing waits.
  start = std::max(earliest, mTiming.busFreeAt());
  auto winner = mDelayed.end();
  for (auto it = mDelayed.begin(); it != mDelayed.end(); ++it)
    if (it->due <= start &&
        (winner == mDelayed.end() || ArbitrationKey(it->frame.msg) < ArbitrationKey(winner->frame.msg)))
      winner = it;
  return winner;
}

void SimBus::releaseTimed() {
  if (mDelivering) return;
  const auto now = mTiming.now();
  while (true) {
    if (mOnBus) {
      if (mOnBus->due > now) return;
      const Delayed d = *mOnBus;
      mOnBus.reset();
      // Answers sent during this delivery count from the end of the frame, not from now, so a late
      // pump() does not stretch simulated time.
      mDeliveryTime = d.due;
      mQueue.push_back(d.frame);
      deliverAll();
      mDeliveryTime.reset();
      continue;
    }
    clock::time_point start;
    const auto winner = nextWinner(start);
    if (winner == mDelayed.end() || start > now) return;
    // Copied first, because erasing invalidates the iterator.
    const Pending frame = winner->frame;
    mDelayed.erase(winner);
    mOnBus = Delayed{mTiming.reserve(frame.msg, frame.bitRate, start), frame};
    ++mFramesSent;
  }
}

void SimBus::releaseDue() {
  if (mDelayed.empty()) return;
  const auto now = clock::now();
  // Stable, so frames due at the same instant keep the order in which they were sent.
  std::stable_sort(mDelayed.begin(), mDelayed.end(),
                   [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
  size_t n = 0;
  while (n < mDelayed.size() && mDelayed[n].due <= now) ++n;
  if (n == 0) return;
  // Only queues the frames; the caller must run deliverAll() afterwards.
  for (size_t i = 0; i < n; ++i) {
    mQueue.push_back(mDelayed[i].frame);
    ++mFramesSent;
  }
  mDelayed.erase(mDelayed.begin(), mDelayed.begin() + std::ptrdiff_t(n));
}

void SimBus::pump() {
  if (mTiming.enabled()) {
    releaseTimed();
  } else {
    releaseDue();
    deliverAll();
  }
  // Keeps a poll() that leads back into pump() from polling the endpoints again.
  if (mPolling) return;
  mPolling = true;
  const std::vector<SimEndpoint*> eps = mEndpoints;
  for (SimEndpoint* ep : eps) ep->poll();
  mPolling = false;
}

std::optional<SimBus::clock::time_point> SimBus::nextDue() const {
  std::optional<clock::time_point> best;
  if (mTiming.enabled()) {
    // The end of the frame on the bus, or of the one that will win it next.
    if (mOnBus) {
      best = mOnBus->due;
    } else {
      clock::time_point start;
      const auto winner = nextWinner(start);
      if (winner != mDelayed.end()) {
        // A frame without a bit rate is estimated at 250 kbit/s.
        const auto bitRate = winner->frame.bitRate ? winner->frame.bitRate : 250000;
        best = start + std::chrono::duration_cast<clock::duration>(FrameDuration(winner->frame.msg, bitRate));
      }
    }
  } else {
    for (const Delayed& d : mDelayed)
      if (!best || d.due < *best) best = d.due;
  }
  // Periodic frames of the endpoints (heartbeats, timer-driven PDOs).
  for (const SimEndpoint* ep : mEndpoints)
    if (const auto due = ep->nextDue(); due && (!best || *due < *best)) best = due;
  return best;
}

}  // namespace sim
