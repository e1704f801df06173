#include "sim/SimErrorControl.h"

namespace sim {

void SimErrorControl::restart() {
  mToggle = false;
  mPeriodMs = 0;  // the next poll starts the heartbeat timer afresh
}

bool SimErrorControl::guard(const CanMsg& msg, uint8_t nodeId, uint8_t state, const Send& send) {
  if (msg.MsgType != MSGTYPE_RTR || msg.Id != 0x700u + nodeId) return false;
  CanMsg answer;
  answer.Id = 0x700u + nodeId;
  answer.Len = 1;
  answer.Data[0] = uint8_t((mToggle ? 0x80 : 0x00) | (state & 0x7F));
  mToggle = !mToggle;
  send(answer);
  return true;
}

void SimErrorControl::poll(uint16_t periodMs, uint8_t nodeId, uint8_t state, const Send& send) {
  const auto now = clock::now();
  if (periodMs != mPeriodMs) {  // switched on, off or changed: the period counts from now
    mPeriodMs = periodMs;
    mNext = now + std::chrono::milliseconds(periodMs);
    return;
  }
  if (periodMs == 0 || now < mNext) return;
  CanMsg heartbeat;
  heartbeat.Id = 0x700u + nodeId;
  heartbeat.Len = 1;
  heartbeat.Data[0] = uint8_t(state & 0x7F);
  mNext = now + std::chrono::milliseconds(periodMs);
  send(heartbeat);
}

std::optional<SimErrorControl::clock::time_point> SimErrorControl::nextDue(uint16_t periodMs) const {
  if (periodMs == 0) return std::nullopt;
  if (periodMs != mPeriodMs) return clock::now();  // the next poll sets the timer
  return mNext;
}

}  // namespace sim
