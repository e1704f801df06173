#include "can/tSdoTracker.h"

#include <algorithm>

namespace {

bool IsDataFrame(const CanMsg& m) {
  return (m.MsgType & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) == 0;
}

uint32_t Mux(const CanMsg& m) {
  return uint32_t(m.Data[1]) | uint32_t(m.Data[2]) << 8 | uint32_t(m.Data[3]) << 16;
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

void tSdoTracker::prune(clock::time_point now) {
  std::erase_if(mEntries, [now](const Entry& e) { return !e.waiter && e.expires <= now; });
}

void tSdoTracker::request(const CanMsg& msg, Waiter* waiter, clock::time_point now) {
  if (IsDataFrame(msg) && msg.Id == 0 && msg.Len >= 2) {
    const uint8_t node = msg.Data[1];
    std::erase_if(mEntries, [node](const Entry& e) { return !e.waiter && (node == 0 || e.node == node); });
    return;
  }
  if (!IsRequest(msg)) return;
  prune(now);
  if (mEntries.size() >= cCapacity) {
    const auto unclaimed =
        std::find_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return !e.waiter; });
    if (unclaimed != mEntries.end()) mEntries.erase(unclaimed);
  }
  const Kind kind = (msg.Data[0] >> 5) == 2 ? Upload : Download;
  mEntries.push_back({uint8_t(msg.Id - 0x600), kind, Mux(msg), waiter,
                      waiter ? clock::time_point::max() : now + cKeepUnclaimed, false});
}

tSdoTracker::Waiter* tSdoTracker::received(const CanMsg& msg, clock::time_point now) {
  if (IsDataFrame(msg) && msg.Id >= 0x701 && msg.Id <= 0x77F && msg.Len == 1 && msg.Data[0] == 0) {
    // A node that boots has forgotten what it was asked.
    const uint8_t node = uint8_t(msg.Id - 0x700);
    std::erase_if(mEntries, [node](const Entry& e) { return e.node == node && !e.waiter; });
    return nullptr;
  }
  if (!IsAnswer(msg)) return nullptr;
  prune(now);
  const uint8_t node = uint8_t(msg.Id - 0x580);
  const uint8_t scs = msg.Data[0] >> 5;
  const uint32_t mux = Mux(msg);
  const auto it = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) {
    if (e.node != node || e.mux != mux) return false;
    return scs == 4 || (scs == 2 && e.kind == Upload) || (scs == 3 && e.kind == Download);
  });
  if (it == mEntries.end()) return nullptr;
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

void tSdoTracker::abandon(Waiter* waiter, clock::time_point now, std::chrono::milliseconds keep) {
  for (Entry& e : mEntries) {
    if (e.waiter != waiter) continue;
    e.waiter = nullptr;
    e.expires = now + keep;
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
