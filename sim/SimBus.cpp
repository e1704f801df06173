#include "sim/SimBus.h"

#include <algorithm>

namespace sim {

void SimBus::attach(SimEndpoint* endpoint) {
  if (std::find(mEndpoints.begin(), mEndpoints.end(), endpoint) == mEndpoints.end())
    mEndpoints.push_back(endpoint);
}

void SimBus::detach(SimEndpoint* endpoint) {
  mEndpoints.erase(std::remove(mEndpoints.begin(), mEndpoints.end(), endpoint), mEndpoints.end());
  for (Pending& p : mQueue)
    if (p.from == endpoint) p.from = nullptr;
  for (Delayed& d : mDelayed)
    if (d.frame.from == endpoint) d.frame.from = nullptr;
}

void SimBus::send(SimEndpoint* from, const CanMsg& msg) {
  mQueue.push_back({from, msg, from ? from->bitRate() : 0});
  ++mFramesSent;
  deliverAll();
}

void SimBus::sendDelayed(SimEndpoint* from, const CanMsg& msg, std::chrono::microseconds delay) {
  if (delay.count() <= 0) return send(from, msg);
  mDelayed.push_back({clock::now() + delay, {from, msg, from ? from->bitRate() : 0}});
}

void SimBus::deliverAll() {
  if (mDelivering) return;
  mDelivering = true;
  while (!mQueue.empty()) {
    const Pending p = mQueue.front();
    mQueue.pop_front();
    // Copy: a receiver may attach or detach endpoints while handling the frame.
    const std::vector<SimEndpoint*> targets = mEndpoints;
    for (SimEndpoint* ep : targets) {
      if (ep == p.from) continue;
      if (std::find(mEndpoints.begin(), mEndpoints.end(), ep) == mEndpoints.end()) continue;
      if (p.bitRate != 0 && ep->bitRate() != 0 && ep->bitRate() != p.bitRate) continue;
      ep->receive(p.msg);
    }
  }
  mDelivering = false;
}

void SimBus::pump() {
  if (!mDelayed.empty()) {
    const auto now = clock::now();
    std::stable_sort(mDelayed.begin(), mDelayed.end(),
                     [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    size_t n = 0;
    while (n < mDelayed.size() && mDelayed[n].due <= now) ++n;
    if (n > 0) {
      std::vector<Delayed> due(mDelayed.begin(), mDelayed.begin() + n);
      mDelayed.erase(mDelayed.begin(), mDelayed.begin() + n);
      for (const Delayed& d : due) {
        mQueue.push_back(d.frame);
        ++mFramesSent;
      }
      deliverAll();
    }
  }
  if (mPolling) return;
  mPolling = true;
  const std::vector<SimEndpoint*> eps = mEndpoints;
  for (SimEndpoint* ep : eps) ep->poll();
  mPolling = false;
}

std::optional<SimBus::clock::time_point> SimBus::nextDue() const {
  std::optional<clock::time_point> best;
  for (const Delayed& d : mDelayed)
    if (!best || d.due < *best) best = d.due;
  return best;
}

}  // namespace sim
