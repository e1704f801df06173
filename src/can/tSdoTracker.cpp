#include "can/tSdoTracker.h"

#include <algorithm>

namespace {

constexpr uint32_t kAbortWriteOnly = 0x06010001;  // read of a write-only object: answers an upload
constexpr uint32_t kAbortReadOnly = 0x06010002;   // write to a read-only object: answers a download

bool IsDataFrame(const CanMsg& m) {
  return (m.MsgType & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) == 0;
}

uint32_t Mux(const CanMsg& m) {
  return uint32_t(m.Data[1]) | uint32_t(m.Data[2]) << 8 | uint32_t(m.Data[3]) << 16;
}

uint32_t AbortCode(const CanMsg& m) {
  return uint32_t(m.Data[4]) | uint32_t(m.Data[5]) << 8 | uint32_t(m.Data[6]) << 16 |
         uint32_t(m.Data[7]) << 24;
}

}  // namespace

bool tSdoTracker::IsRequest(const CanMsg& m) {
  if (!IsDataFrame(m) || m.Id < 0x601 || m.Id > 0x67F || m.Len < 4) return false;
  const uint8_t ccs = m.Data[0] >> 5;
  return ccs == 1 || ccs == 2;  // download or upload initiate
}

bool tSdoTracker::IsAnswer(const CanMsg& m) {
  if (!IsDataFrame(m) || m.Id < 0x581 || m.Id > 0x5FF || m.Len < 4) return false;
  const uint8_t scs = m.Data[0] >> 5;
  return scs == 2 || scs == 3 || scs == 4;  // upload, download confirmation, abort
}

std::chrono::milliseconds tSdoTracker::keepSpan(std::chrono::milliseconds timeout) {
  return timeout + std::max(timeout, cKeepUnclaimed);
}

tSdoTracker::clock::time_point tSdoTracker::expiry(const Entry& e) const {
  return e.expires ? *e.expires : e.sent + keepSpan(mTimeout);
}

void tSdoTracker::prune(clock::time_point now) {
  std::erase_if(mEntries, [&](const Entry& e) { return !e.waiter && expiry(e) <= now; });
  std::erase_if(mLastStray, [&](const auto& s) { return now - s.second >= mTimeout; });
}

void tSdoTracker::forgetNode(uint8_t node) {
  std::erase_if(mEntries, [node](const Entry& e) { return !e.waiter && (node == 0 || e.node == node); });
  if (node == 0)
    mLastStray.clear();
  else
    mLastStray.erase(node);
}

void tSdoTracker::request(const CanMsg& msg, Waiter* waiter, clock::time_point now) {
  if (IsDataFrame(msg) && msg.Id == 0 && msg.Len >= 2) {
    // A stopped node answers no SDO, a reset one has forgotten what it was asked; start and
    // pre-operational leave the SDO server running, so the answers it owes still come.
    const uint8_t command = msg.Data[0];
    const uint8_t node = msg.Data[1];
    if (command == 0x02 || command == 0x81 || command == 0x82) forgetNode(node);
    if (command == 0x01 || command == 0x02 || command == 0x80 || command == 0x81 || command == 0x82) {
      if (node == 0)
        command == 0x02 ? mStopped.set() : mStopped.reset();
      else if (node < 128)
        mStopped[node] = command == 0x02;
    }
    return;
  }
  if (!IsRequest(msg)) return;
  const bool toStopped = mStopped[msg.Id - 0x600];
  if (toStopped && !waiter) return;
  prune(now);
  if (mEntries.size() >= cCapacity) {
    const auto unclaimed =
        std::find_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return !e.waiter; });
    if (unclaimed != mEntries.end()) mEntries.erase(unclaimed);
  }
  const Kind kind = (msg.Data[0] >> 5) == 2 ? Upload : Download;
  mEntries.push_back({uint8_t(msg.Id - 0x600), kind, Mux(msg), waiter, now, std::nullopt, false, toStopped});
}

tSdoTracker::Waiter* tSdoTracker::received(const CanMsg& msg, clock::time_point now) {
  if (IsDataFrame(msg) && msg.Id >= 0x701 && msg.Id <= 0x77F && msg.Len == 1 && msg.Data[0] == 0) {
    // A node that boots has forgotten what it was asked.
    forgetNode(uint8_t(msg.Id - 0x700));
    mStopped[msg.Id - 0x700] = false;
    return nullptr;
  }
  if (!IsAnswer(msg)) return nullptr;
  prune(now);
  const uint8_t node = uint8_t(msg.Id - 0x580);
  const uint8_t scs = msg.Data[0] >> 5;
  const uint32_t mux = Mux(msg);
  const uint32_t abort = scs == 4 ? AbortCode(msg) : 0;
  const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) {
    if (e.node != node || e.mux != mux) return false;
    if (scs == 4) {
      if (abort == kAbortReadOnly) return e.kind == Download;
      if (abort == kAbortWriteOnly) return e.kind == Upload;
      return true;
    }
    return (scs == 2 && e.kind == Upload) || (scs == 3 && e.kind == Download);
  });
  if (it == mEntries.end()) {
    // No request on the bus since the channel opened explains it: the node still answers requests
    // from before (an earlier run, another tool), or one later than the recognised span.
    mLastStray[node] = now;
    return nullptr;
  }
  Waiter* waiter = it->waiter;
  // The server has answered this request: the requests it got before it that nobody waits for were
  // answered already or dropped by the server, and will not be answered any more.
  const auto answered = it - mEntries.begin();
  std::deque<Entry> kept;
  for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(mEntries.size()); ++i) {
    const Entry& e = mEntries[size_t(i)];
    if (i == answered || (i < answered && e.node == node && !e.waiter)) continue;
    kept.push_back(e);
  }
  mEntries.swap(kept);
  if (waiter) {
    waiter->answer = msg;
    waiter->answered = true;
  }
  return waiter;
}

void tSdoTracker::abandon(Waiter* waiter, std::chrono::milliseconds timeout) {
  std::erase_if(mEntries, [waiter](const Entry& e) { return e.waiter == waiter && e.toStopped; });
  for (Entry& e : mEntries) {
    if (e.waiter != waiter) continue;
    e.waiter = nullptr;
    e.expires = e.sent + keepSpan(timeout);
    e.givenUp = true;
  }
}

bool tSdoTracker::givenUpPending(const CanMsg& request, clock::time_point now) {
  if (!IsRequest(request)) return false;
  prune(now);
  const uint8_t node = uint8_t(request.Id - 0x600);
  const uint32_t mux = Mux(request);
  return std::any_of(mEntries.begin(), mEntries.end(),
                     [&](const Entry& e) { return e.givenUp && e.node == node && e.mux == mux; });
}

bool tSdoTracker::mustWait(const CanMsg& request, clock::time_point now) {
  if (!IsRequest(request)) return false;
  if (givenUpPending(request, now)) return true;  // prunes the strays that are old enough
  return mLastStray.contains(uint8_t(request.Id - 0x600));
}

std::optional<tSdoTracker::clock::time_point> tSdoTracker::givenUpUntil(clock::time_point now) {
  prune(now);
  std::optional<clock::time_point> until;
  for (const Entry& e : mEntries)
    if (e.givenUp) until = until ? std::max(*until, expiry(e)) : expiry(e);
  return until;
}
