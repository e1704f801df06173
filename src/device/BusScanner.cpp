#include "device/BusScanner.h"

#include <chrono>

#include "can/tCANopenPEAK.h"
#include "common/IPrompter.h"
#include "common/eSendaro.h"
#include "common/tCancelToken.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"

namespace {

// Keeps the device object's time-out for the time of a scan.
class TimeoutScope {
 public:
  TimeoutScope(tCANopenDMU& dmu, uint16_t timeout) : mDMU(dmu), mSaved(dmu.mTimeout) {
    dmu.mTimeout = timeout;
  }
  ~TimeoutScope() { mDMU.mTimeout = mSaved; }

 private:
  tCANopenDMU& mDMU;
  uint16_t mSaved;
};

bool IsIdentityAnswer(const CanMsg& m) {
  return (m.MsgType & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) == 0 && m.Id >= 0x581 && m.Id <= 0x5FF &&
         m.Len >= 4 && m.Data[1] == 0x18 && m.Data[2] == 0x10 && m.Data[3] == 0x01;
}

// How long the adapter may keep its transmit queue full before the scan gives up.
constexpr uint32_t kQueueFullLimitMs = 2000;
// How long the scan takes in frames already collected after each probe and after the wait.
constexpr auto kDrainBudget = std::chrono::milliseconds(2);
// The longest piece of the wait for the probe answers between two looks at a stop.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

}  // namespace

QStringList BusScanner::Row::cells() const {
  return {QString::number(nodeId), type, range, serial, product};
}

BusScanner::BusScanner(tCANopenDMU& pDMU, IPrompter& pPrompter) : mDMU(pDMU), mPrompter(pPrompter) {}

bool BusScanner::cancelled() const {
  return (isCancelled && isCancelled()) || tCancelToken::CurrentCancelled();
}

QList<uint8_t> BusScanner::Probe() {
  // Only identification answers are collected, so that a babbling node cannot push them out.
  const auto listening = mDMU.Listen(IsIdentityAnswer);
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
      const uint32_t rc = mDMU.WriteFrame(request);
      if (!(rc & (CAN_ERR_QXMTFULL | CAN_ERR_XMTFULL))) break;  // sent, or refused for another reason
      // The adapter's transmit queue is full: take in answers meanwhile and send the probe again.
      if (clock::now() - firstTry > std::chrono::milliseconds(kQueueFullLimitMs))
        throw eSendaro(tCANopenPEAK::DecodePEAKError(rc));
      mDMU.WaitForFrame(record, 1, dropped);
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
    mDMU.WaitForFrame(record, uint32_t(std::chrono::ceil<std::chrono::milliseconds>(slice).count()), dropped);
  }
  TakeQueued(record, clock::now() + kDrainBudget);

  QList<uint8_t> nodes;
  for (int n = mFirst; n <= mLast && n <= 127; ++n)
    if (answered[n]) nodes << uint8_t(n);
  return nodes;
}

void BusScanner::TakeQueued(const std::function<bool(const CanMsg&)>& pRecord, clock::time_point pUntil) {
  // A babbling node keeps the queue full for ever: the deadline ends the loop whatever arrives.
  CanMsg m;
  while (clock::now() < pUntil && mDMU.ReadFrame(m) == CAN_ERR_OK) pRecord(m);
}

void BusScanner::Identify(uint8_t pNode, QList<Row>& pRows) {
  Row row;
  row.nodeId = pNode;
  uint32_t err = 0;
  try {
    if (mDMU.Connect(pNode, err, mPrompter)) {
      row.type = DeviceInfo::SearchTypeText(mDMU.DMUType());
      row.range = DeviceInfo::RangeText(mDMU, mLocale);
      row.serial = DeviceInfo::SerialNumberText(mDMU);
      row.product = DeviceInfo::ProductCodeText(mDMU);
    } else if (mDMU.DMUType() == dtUnknown) {
      row.type = QStringLiteral("Unknown");
    } else {
      return;  // no answer
    }
  } catch (const eSendaro& e) {
    // The node answered but could not be read completely (an unknown unit, a value out of range): say
    // so and list it with its type, then go on with the next node.
    mPrompter.error(e.message());
    row.type = DeviceInfo::SearchTypeText(mDMU.DMUType());
  }
  pRows << row;
}

QList<BusScanner::Row> BusScanner::IdentifyAll(const QList<uint8_t>& pNodes) {
  // A connect runs a dozen exchanges, each up to one time-out long: a cancelled job's exchanges end at
  // once, and the half-identified node is not listed.
  QList<Row> rows;
  for (uint8_t n : pNodes) {
    if (onProgress) onProgress(n, mLast);
    if (cancelled()) break;
    QList<Row> found;
    Identify(n, found);
    if (cancelled()) break;
    rows << found;
    for (const Row& row : found)
      if (onRow) onRow(row);
  }
  return rows;
}

QList<BusScanner::Row> BusScanner::Scan() {
  TimeoutScope scope(mDMU, mTimeout);
  return IdentifyAll(Probe());
}

QList<BusScanner::Row> BusScanner::ScanSequential() {
  TimeoutScope scope(mDMU, mTimeout);
  QList<uint8_t> all;
  for (int n = mFirst; n <= mLast && n <= 127; ++n) all << uint8_t(n);
  return IdentifyAll(all);
}
