// The object-dictionary scan against the simulated bus: its text lines, the walk of sub-entries, the
// failures, a stop, and a bus that carries other traffic.

#include <gtest/gtest.h>

#include <functional>

#include "canopen/ODScanText.h"
#include "canopen/ODScanner.h"
#include "device/DeviceErrorText.h"
#include "device/DeviceTestSupport.h"

namespace {

// A node with objects the scan must cope with: sub-entries that never answer (0x2400, 200 of them
// announced) and an object answered without a size (0x2500, command byte 0x42).
class ScanTestNode : public sim::SimCanOpenNode {
 public:
  using SimCanOpenNode::SimCanOpenNode;

 protected:
  bool handleFrame(const CanMsg& msg) override {
    if (msg.Id != 0x600u + nodeId() || msg.Data[0] != 0x40) return false;
    const uint16_t index = IndexOf(msg);
    if (index == 0x2400 && msg.Data[3] >= 1) return true;  // silence
    if (index != 0x2500) return false;
    CanMsg a;
    a.Id = 0x580u + nodeId();
    a.Len = 8;
    a.Data[0] = 0x42;
    a.Data[1] = msg.Data[1];
    a.Data[2] = msg.Data[2];
    a.Data[3] = msg.Data[3];
    a.Data[4] = 0x78;
    a.Data[5] = 0x56;
    a.Data[6] = 0x34;
    a.Data[7] = 0x12;
    sendFrame(a);
    return true;
  }
};

class ODScannerTest : public DeviceBusFixture {
 protected:
  ScanTestNode& addScanNode(uint8_t id) {
    OnSim([&](sim::Simulation& simulation) {
      mScanNode = std::make_unique<ScanTestNode>(simulation.bus(), id);
      mScanNode->setIdentity(kVendorIdORNA, 2100, 0x00010005, 42);
      mScanNode->define(0x1000, 0, 0x00020191, 4, sim::SimCanOpenNode::Access::Const);
      mScanNode->define(0x2310, 0, 0xFFFFFFFF, 4);
      mScanNode->define(0x2400, 0, 200, 1);
      mScanNode->define(0x2500, 0, 0, 4);
    });
    return *mScanNode;
  }
  // The entry lines of a scan of pRanges, with or without the failures.
  QStringList scanLines(const QList<ODScanner::Range>& pRanges, bool pFailures) {
    ODScanner scanner(mDMU, mPrompter);
    QStringList lines;
    scanner.onEntry = [&](const ODScanEntry& e) {
      if (e.answered() || pFailures) lines << ODScanText::EntryLine(e, mDMU.mNodeID, QLocale::c());
    };
    mEntries = scanner.Scan(pRanges);
    return lines;
  }
  std::unique_ptr<ScanTestNode> mScanNode;
  QList<ODScanEntry> mEntries;
};

TEST_F(ODScannerTest, LinesOfTheAnsweredObjects) {
  openHandBus();
  addScanNode(5);
  mDMU.mNodeID = 5;
  const QStringList lines = scanLines({{0x1000, 0x101F}, {0x2310, 0x2310}, {0x2500, 0x2500}}, false);
  const QString deviceTypeFloat = ODScanText::FloatText(0x00020191, QLocale::c());
  const QStringList expected = {
      // the device type: bytes 91 01 02 00, 0x91 is a quotation mark in the ANSI code page
      "1000\t00\t00020191\t131473\t131473\t" + deviceTypeFloat + QStringLiteral("\t\u2018..."),
      "1001\t00\t00000000\t0\t0\t0\t....",
      "1008\t00\t00000000\t0\t0\t0\t....",
      // 0x1010 and 0x1011 have no subindex 0
      "1018\t00\t00000004\t4\t4\t" + ODScanText::FloatText(4, QLocale::c()) + "\t....",
      "1018\t01\t000002E5\t741\t741\t" + ODScanText::FloatText(0x2E5, QLocale::c()) +
          QStringLiteral("\t\u00E5..."),
      "1018\t02\t00000834\t2100\t2100\t" + ODScanText::FloatText(2100, QLocale::c()) + "\t4...",
      "1018\t03\t00010005\t65541\t65541\t" + ODScanText::FloatText(0x00010005, QLocale::c()) + "\t....",
      "1018\t04\t0000002A\t42\t42\t" + ODScanText::FloatText(42, QLocale::c()) + "\t*...",
      "2310\t00\tFFFFFFFF\t4294967295\t-1\tNAN\t\u00FF\u00FF\u00FF\u00FF",
      "2500\t00\t12345678\t305419896\t305419896\t" + ODScanText::FloatText(0x12345678, QLocale::c()) +
          "\txV4.",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(deviceTypeFloat, "1.84232913000177E-40");
  EXPECT_EQ(ODScanText::FloatText(0x40200000, QLocale(QLocale::German)), "2,5");
  EXPECT_EQ(ODScanText::FloatText(0x49742404, QLocale(QLocale::German)), "1000000,25");  // no group separator
  EXPECT_EQ(ODScanText::CharacterText(0x0A0D0900), "....");  // no TAB, CR or LF inside a line

  // The answer sizes: the identity's count is one byte, its entries four, the 0x42 answer none.
  QMap<uint32_t, uint8_t> sizes;
  for (const ODScanEntry& e : mEntries)
    if (e.answered()) sizes.insert(uint32_t(e.index) << 8 | e.subindex, e.size);
  EXPECT_EQ(sizes.value(0x101800), 1);
  EXPECT_EQ(sizes.value(0x101801), 4);
  EXPECT_EQ(sizes.value(0x100100), 1);
  EXPECT_EQ(sizes.value(0x250000), 0);
}

TEST_F(ODScannerTest, FailuresAreListedOnlyWhenAsked) {
  openHandBus();
  addScanNode(5).define(0x1017, 0, 3, 2);  // a heartbeat time of 3 ms walks three sub-entries
  mDMU.mNodeID = 5;
  EXPECT_TRUE(scanLines({{0x3000, 0x30FF}}, false).isEmpty());
  EXPECT_EQ(mEntries.size(), 256);

  const QStringList lines = scanLines({{0x1016, 0x1017}, {0x3000, 0x3000}}, true);
  const QString noObject = DeviceErrorText(1, 0x06020000, 0, 5);
  const QString noSub = DeviceErrorText(1, 0x06090011, 0, 5);
  EXPECT_EQ(lines,
            (QStringList{"1016\t00\t" + noObject,
                         "1017\t00\t00000003\t3\t3\t" + ODScanText::FloatText(3, QLocale::c()) + "\t....",
                         "1017\t01\t" + noSub, "1017\t02\t" + noSub, "1017\t03\t" + noSub,
                         "3000\t00\t" + noObject}));

  // A range whose last index is below its first reads nothing.
  mSpy->clear();
  EXPECT_TRUE(scanLines({{0x2000, 0x1FFF}}, true).isEmpty());
  EXPECT_TRUE(mSpy->requestsTo(5).empty());

  // A node that does not answer: each index one time-out, listed with the node's time-out text.
  mDMU.mNodeID = 44;
  EXPECT_EQ(scanLines({{0x1000, 0x1001}}, true), (QStringList{"1000\t00\t" + DeviceErrorText(3, 0, 0, 44),
                                                              "1001\t00\t" + DeviceErrorText(3, 0, 0, 44)}));
}

TEST_F(ODScannerTest, TheWholeLastRangeEndsAtFFFF) {
  openHandBus();
  addScanNode(5).define(0xFFFF, 0, 7, 1);
  mDMU.mNodeID = 5;
  const QStringList lines = scanLines({{0xFFF0, 0xFFFF}}, false);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("FFFF\t00\t00000007")) << lines[0].toStdString();
  EXPECT_EQ(mSpy->requestsTo(5).size(), 16u + 7u);  // seven sub-entries tried, no wrap to 0x0000
}

// A stop lands before the next exchange, also inside a long walk of sub-entries that do not answer,
// so that it takes effect within one SDO time-out; the status shows the object walked meanwhile.
TEST_F(ODScannerTest, AStopLandsWithinOneTimeOut) {
  openHandBus();
  addScanNode(5);
  mDMU.mNodeID = 5;
  mDMU.mTimeout = 25;
  ScriptedPrompter prompter;
  auto subRequests = [&] {
    int n = 0;
    for (const CanMsg& m : mSpy->requestsTo(5)) n += IndexOf(m) == 0x2400 && m.Data[3] >= 1;
    return n;
  };
  ODScanner scanner(mDMU, prompter);
  QList<uint16_t> status;
  scanner.onStatus = [&](uint16_t index) { status << index; };
  scanner.isStopped = [&] { return subRequests() >= 3; };  // the user clicks during the walk
  const auto entries = scanner.Scan({{0x2400, 0x2401}, {0x1000, 0x1000}});
  EXPECT_TRUE(scanner.Stopped());
  EXPECT_EQ(subRequests(), 3);  // not one exchange after the stop
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries.last().result, SDO_TIMEOUT);
  // The status showed the object walked.
  EXPECT_GE(status.size(), 1);
  EXPECT_EQ(status.count(0x2400), status.size());
  for (const CanMsg& m : mSpy->requestsTo(5)) EXPECT_NE(IndexOf(m), 0x1000);
}

// Traffic of other nodes and late, foreign or noisy answers change nothing in what the scan reads, and
// a babbling node cannot keep a read from ending.
TEST_F(ODScannerTest, FaultsOnTheBusChangeNothing) {
  const QList<ODScanner::Range> ranges = {{0x1000, 0x1020}, {0x1800, 0x1800}, {0x6130, 0x6132}};
  openDevices(QStringLiteral("1=TXB"));
  mDMU.mNodeID = 1;
  // Every request is answered, so the time-out costs nothing; it is far beyond the late node's 3 ms, so
  // that a busy machine cannot turn a late answer into a time-out.
  mDMU.mTimeout = 3000;
  const QStringList clean = scanLines(ranges, true);
  ASSERT_GT(clean.size(), 10);
  for (const char* fault : {"babble", "foreign=5", "noise", "late=3"}) {
    SCOPED_TRACE(fault);
    mSpy.reset();
    openBus(QStringLiteral("1=TXB,%1").arg(QLatin1String(fault)));
    EXPECT_EQ(scanLines(ranges, true), clean);
  }
}

TEST(ODScannerRanges, ParsesCaptionsIndicesAndRanges) {
  using R = QList<ODScanner::Range>;
  auto pairs = [](const R& r) {
    QList<QPair<int, int>> out;
    for (const auto& x : r) out << qMakePair(int(x.first), int(x.last));
    return out;
  };
  const struct {
    const char* text;
    QList<QPair<int, int>> ranges;
  } good[] = {
      {"1xxx", {{0x1000, 0x1FFF}}},
      {"2XXX-5xxx, 7xxx-9xxx", {{0x2000, 0x5FFF}, {0x7000, 0x9FFF}}},
      {"all",
       {{0x1000, 0x1FFF},
        {0x2000, 0x5FFF},
        {0x6000, 0x6FFF},
        {0x7000, 0x9FFF},
        {0xA000, 0xAFFF},
        {0xB000, 0xFFFF}}},
      {"1018", {{0x1018, 0x1018}}},
      {"0x6000-$61ff,bxxx-fxxx", {{0x6000, 0x61FF}, {0xB000, 0xFFFF}}},
  };
  for (const auto& g : good) {
    const auto r = ODScanner::ParseRanges(QLatin1String(g.text));
    ASSERT_TRUE(r) << g.text;
    EXPECT_EQ(pairs(*r), g.ranges) << g.text;
  }
  for (const char* bad : {"", "1xx", "2000-1000", "10000", "1000-", "x", "1000,,2000"}) {
    QString wrong;
    EXPECT_FALSE(ODScanner::ParseRanges(QLatin1String(bad), &wrong)) << bad;
  }
}

}  // namespace
