#include "canopen/NodeProbe.h"

#include "can/tCANopenPEAK.h"
#include "common/eSendaro.h"
#include "common/tCancelToken.h"

namespace {

// How long the adapter may keep its transmit queue full before the probe gives up.
constexpr uint32_t kQueueFullLimitMs = 2000;
// How long the probe takes in frames already collected after each request and after the wait.
constexpr auto kDrainBudget = std::chrono::milliseconds(2);
// The longest piece of the wait for the answers between two looks at a stop.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

}  // namespace

bool NodeProbe::IsIdentityAnswer(const CanMsg& m) {
  return (m.MsgType & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) == 0 && m.Id >= 0x581 && m.Id <= 0x5FF &&
         m.Len >= 4 && m.Data[1] == 0x18 && m.Data[2] == 0x10 && m.Data[3] == 0x01;
}

bool NodeProbe::cancelled() const {
  return (isCancelled && isCancelled()) || tCancelToken::CurrentCancelled();
}

QList<uint8_t> NodeProbe::Probe() {
  // Only identification answers are collected, so that a babbling node cannot push them out.
  const auto listening = mMaster.Listen(IsIdentityAnswer);
  bool answered[128] = {};
  auto record = [&](const CanMsg& m) {
    if (IsIdentityAnswer(m)) answered[m.Id - 0x580] = true;
    return false;  // keep collecting
  };
  CanMsg dropped;

  auto lastSent = clock::now();
  for (int n = mFirst; n <= mLast && n <= 127; ++n) {
    if (cancelled()) return {};
    CanMsg request;
    request.Id = 0x600u + uint32_t(n);
    request.Len = 8;
    request.Data[0] = 0x40;
    request.Data[1] = 0x18;
    request.Data[2] = 0x10;
    request.Data[3] = 0x01;
    const auto firstTry = clock::now();
    while (true) {
      const uint32_t rc = mMaster.WriteFrame(request);
      if (!(rc & (CAN_ERR_QXMTFULL | CAN_ERR_XMTFULL))) break;  // sent, or refused for another reason
      // The adapter's transmit queue is full: take in answers meanwhile and send the probe again.
      if (clock::now() - firstTry > std::chrono::milliseconds(kQueueFullLimitMs))
        throw eSendaro(tCANopenPEAK::DecodePEAKError(rc));
      mMaster.WaitForFrame(record, 1, dropped);
      if (cancelled()) return {};
    }
    lastSent = clock::now();
    // Take in what has arrived so far, so that the receive queue cannot overflow on a long range.
    TakeQueued(record, lastSent + kDrainBudget);
  }
  // Every node has had one time-out since its request was sent once this has passed. The wait is cut
  // into slices so that a stop takes effect at once.
  const auto deadline = lastSent + std::chrono::milliseconds(mTimeout);
  while (true) {
    if (cancelled()) return {};
    const auto now = clock::now();
    if (now >= deadline) break;
    const auto slice = std::min<clock::duration>(deadline - now, kWaitSlice);
    mMaster.WaitForFrame(record, uint32_t(std::chrono::ceil<std::chrono::milliseconds>(slice).count()),
                         dropped);
  }
  TakeQueued(record, clock::now() + kDrainBudget);

  QList<uint8_t> nodes;
  for (int n = mFirst; n <= mLast && n <= 127; ++n)
    if (answered[n]) nodes << uint8_t(n);
  return nodes;
}

void NodeProbe::TakeQueued(const std::function<bool(const CanMsg&)>& pRecord, clock::time_point pUntil) {
  // A babbling node keeps the queue full for ever: the deadline ends the loop whatever arrives.
  CanMsg m;
  while (clock::now() < pUntil && mMaster.ReadFrame(m) == CAN_ERR_OK) pRecord(m);
}
