#include "device/BusScanner.h"

#include <chrono>

#include "canopen/NodeProbe.h"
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

}  // namespace

QStringList BusScanner::Row::cells() const {
  return {QString::number(nodeId), type, range, serial, product};
}

BusScanner::BusScanner(tCANopenDMU& pDMU, IPrompter& pPrompter) : mDMU(pDMU), mPrompter(pPrompter) {}

bool BusScanner::cancelled() const {
  return (isCancelled && isCancelled()) || tCancelToken::CurrentCancelled();
}

QList<uint8_t> BusScanner::Probe() {
  NodeProbe probe(mDMU);
  probe.setRange(mFirst, mLast);
  probe.setTimeout(mTimeout);
  probe.isCancelled = isCancelled;
  return probe.Probe();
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
