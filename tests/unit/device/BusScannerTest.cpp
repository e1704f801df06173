// The fast device search against the simulated bus: it must find what the sequential search finds.

#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "common/tCancelToken.h"
#include "device/BusScanner.h"
#include "sim/transmitters/SimTXA.h"
#include "sim/transmitters/SimTXB.h"

namespace {

class BusScannerTest : public DeviceBusFixture {
 protected:
  QList<QStringList> cellsOf(const QList<BusScanner::Row>& rows) {
    QList<QStringList> out;
    for (const auto& r : rows) out << r.cells();
    return out;
  }
  std::atomic<int> mRequestsTo3{0};
  BusScanner scanner(uint8_t first, uint8_t last) {
    BusScanner s(mDMU, mPrompter);
    s.setRange(first, last);
    s.setTimeout(30);
    s.setLocale(QLocale::c());
    return s;
  }
};

TEST_F(BusScannerTest, FindsPresentForeignAndSkipsSilentAndAbortingNodes) {
  openDevices(QStringLiteral("3=TXB,serial=42;10=TXAV1;7=FOREIGN;12=TXB,abort=0x06020000;20=TXB,silent"));
  mDMU.mTimeout = 150;
  BusScanner s = scanner(1, 30);
  QList<uint8_t> progress;
  s.onProgress = [&](uint8_t n, uint8_t last) {
    progress << n;
    EXPECT_EQ(last, 30);
  };
  const auto rows = s.Scan();
  const QList<QStringList> expected = {
      {"3", "TX-B", "0.000 .. 10.000 bar", "42", QString::number(sim::SimTXB::kTXB.product)},
      {"7", "Unknown", "", "", ""},
      {"10", "TX-A", "0.000 .. 10.000 bar", QString::number(sim::SimTXA::kProductTXAV1 * 1000 + 10),
       QString::number(sim::SimTXA::kProductTXAV1)},
  };
  EXPECT_EQ(cellsOf(rows), expected);
  // Only the nodes that answered the probe are identified.
  EXPECT_EQ(progress, (QList<uint8_t>{3, 7, 10, 12}));
  EXPECT_EQ(mSpy->requestsTo(20).size(), 1u);
  EXPECT_EQ(mSpy->requestsTo(25).size(), 1u);
  EXPECT_EQ(mDMU.mTimeout, 150);
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();

  // The sequential scan gives the same rows.
  ScriptedPrompter sequentialPrompter;
  BusScanner sequential(mDMU, sequentialPrompter);
  sequential.setRange(1, 30);
  sequential.setTimeout(30);
  sequential.setLocale(QLocale::c());
  EXPECT_EQ(cellsOf(sequential.ScanSequential()), expected);
}

TEST_F(BusScannerTest, SameMessagesAsTheSequentialScan) {
  openHandBus();
  addTXB(2).remove(0x1018, 2);                // a step failure: one message
  addTXB(5).setValue(0x6131, 1, 0x01000000);  // an unknown unit: the connect ends with an error
  addTXB(9);
  BusScanner fast = scanner(1, 12);
  const auto rows = fast.Scan();
  ScriptedPrompter other;
  BusScanner sequential(mDMU, other);
  sequential.setRange(1, 12);
  sequential.setTimeout(30);
  sequential.setLocale(QLocale::c());
  const auto sequentialRows = sequential.ScanSequential();

  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(cellsOf(rows), cellsOf(sequentialRows));
  EXPECT_EQ(rows[1].cells(), (QStringList{"5", "TX-B", "", "", ""}));
  EXPECT_EQ(rows[2].nodeId, 9);
  EXPECT_EQ(mPrompter.texts(), other.texts());
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_EQ(mPrompter.mShown[1].kind, IPrompter::Kind::Error);
  EXPECT_EQ(mPrompter.mShown[1].text, "Unknown physical unit!");
}

TEST_F(BusScannerTest, FullTransmitQueueDelaysProbesButDropsNone) {
  openDevices(QStringLiteral("3=TXB;60=TXB;127=TXB"));
  // The adapter reports a full queue for a while in the middle of the probes.
  sim::Simulation::instance().bus().refuseWrites(CAN_ERR_QXMTFULL, 10, 25);
  BusScanner s = scanner(1, 127);
  QList<uint8_t> found;
  for (const auto& r : s.Scan()) found << r.nodeId;
  EXPECT_EQ(found, (QList<uint8_t>{3, 60, 127}));
  for (uint8_t n = 1; n <= 127; ++n) ASSERT_GE(mSpy->requestsTo(n).size(), 1u) << int(n);
}

TEST_F(BusScannerTest, CancelKeepsTheRowsFound) {
  openDevices(QStringLiteral("3=TXB;4=TXB;5=TXB"));
  BusScanner s = scanner(1, 127);
  QList<uint8_t> found;
  s.onRow = [&](const BusScanner::Row& r) { found << r.nodeId; };
  s.isCancelled = [&] { return found.size() >= 2; };
  const auto rows = s.Scan();
  EXPECT_EQ(rows.size(), 2);
  EXPECT_EQ(found, (QList<uint8_t>{3, 4}));
  EXPECT_EQ(mSpy->requestsTo(5).size(), 1u);  // probed, never identified
}

TEST_F(BusScannerTest, EmptyBusAndEmptyRange) {
  openHandBus();
  BusScanner s = scanner(1, 125);  // the hand-built bus keeps a foreign node at 126
  EXPECT_TRUE(s.Probe().isEmpty());
  for (uint8_t n = 1; n <= 125; ++n) ASSERT_EQ(mSpy->requestsTo(n).size(), 1u) << int(n);
  EXPECT_TRUE(s.Scan().isEmpty());
  EXPECT_EQ(scanner(120, 127).Probe(), (QList<uint8_t>{126}));
  BusScanner backwards = scanner(20, 10);
  mSpy->clear();
  EXPECT_TRUE(backwards.Scan().isEmpty());
  EXPECT_TRUE(mSpy->seen().empty());
}

TEST_F(BusScannerTest, ABabblingNodeDoesNotHoldTheSearch) {
  // The babbling node floods the receive queue for ever; the search still ends and lists every node.
  openDevices(QStringLiteral("1=TXB,babble;2=TXA;9=TXB"));
  mSpy.reset();  // would keep every babbled frame
  BusScanner s = scanner(1, 12);
  QList<uint8_t> found;
  for (const auto& r : s.Scan()) found << r.nodeId;
  EXPECT_EQ(found, (QList<uint8_t>{1, 2, 9}));
}

TEST_F(BusScannerTest, ACancelTakesEffectBeforeTheNextExchangeOfAnIdentification) {
  // A slow node: each exchange of its identification takes a while, far less than a time-out, so that a
  // busy machine cannot turn one into a time-out.
  openDevices(QStringLiteral("3=TXB,late=20;4=TXB"));
  BusScanner s = scanner(1, 5);
  s.setTimeout(600);
  tCancelToken token;
  tCancelToken::Scope job(&token);
  // The user cancels while the second exchange of the identification runs (probe and two requests).
  OnSim([&] {
    mSpy->onFrame = [&](const CanMsg& m) {
      if (m.Id == 0x603 && ++mRequestsTo3 == 3) token.cancel();
    };
  });
  EXPECT_TRUE(s.Scan().isEmpty());
  OnSim([&] { mSpy->onFrame = nullptr; });
  EXPECT_EQ(mSpy->requestsTo(3).size(), 3u);  // not one exchange more
  EXPECT_EQ(mSpy->requestsTo(4).size(), 1u);
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
}

TEST_F(BusScannerTest, TheWaitForTheProbeAnswersLooksAtAStop) {
  openDevices(QStringLiteral("3=TXB"));
  BusScanner s = scanner(1, 5);
  s.setTimeout(400);
  // Stop at the third look: well inside the long wait.
  int looks = 0;
  s.isCancelled = [&] { return ++looks >= 3 + 5; };  // five looks between the probes
  EXPECT_TRUE(s.Probe().isEmpty());
  EXPECT_EQ(looks, 8);
  looks = 0;
  s.isCancelled = [&] { return ++looks < 0; };
  EXPECT_EQ(s.Probe(), (QList<uint8_t>{3}));
  EXPECT_GE(looks, 5 + 400 / 50);
}

}  // namespace
