// A transmitter's configuration saved from one node and written into another of the same type: every
// configured value arrives, nothing else of the target changes, and a file that does not fit is refused
// before anything is sent.
#include <gtest/gtest.h>

#include <QDateTime>

#include "DeviceTestSupport.h"
#include "canopen/DcfReader.h"
#include "canopen/DcfWriter.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/TransmitterConfigLoader.h"
#include "device/TransmitterConfigReader.h"

namespace {

using tState = TransmitterConfigLoader::tState;

class TransmitterConfigTest : public DeviceBusFixture {
 protected:
  // A connect reads a dozen objects: a time-out that a loaded machine cannot reach by mistake.
  void SetUp() override { mDMU.mTimeout = 250; }
  void connect(uint8_t node) {
    uint32_t err = 0;
    ASSERT_TRUE(mDMU.Connect(node, err, mPrompter)) << int(node);
  }
  // The configuration of node 1, through its file.
  DcfDocument save(bool withAdjustment = false) {
    connect(1);
    DcfDocument doc;
    TransmitterConfigReader reader(mDMU);
    EXPECT_TRUE(reader.Read(doc, withAdjustment, 250));
    QString error;
    const auto back = DcfReader::Parse(DcfWriter::Lines(doc, {}).join("\r\n").toLatin1(), &error);
    EXPECT_TRUE(back) << error.toStdString();
    return back.value_or(doc);
  }
  uint32_t simValue(uint8_t node, uint16_t index, uint8_t sub) {
    return OnSim([&] { return this->node(node)->value(index, sub); });
  }
  void setSim(uint8_t node, uint16_t index, uint8_t sub, uint32_t value) {
    OnSim([&] { this->node(node)->setValue(index, sub, value); });
  }
  // The values of node's factory data and identity that exist in the simulation.
  QList<uint32_t> factorySnapshot(uint8_t node) {
    return OnSim([&] {
      QList<uint32_t> values;
      auto* n = this->node(node);
      for (uint8_t sub = 1; sub <= 4; ++sub) values << n->value(0x1018, sub);
      for (uint16_t index : {0x6148, 0x6149, 0x9148, 0x9149})
        if (n->find(index, 1)) values << n->value(index, 1);
      for (int sub = 1; sub <= 0x20; ++sub)
        if (n->find(0x20FE, uint8_t(sub))) values << n->value(0x20FE, uint8_t(sub));
      return values;
    });
  }
  // SDO downloads sent to node since the spy was cleared.
  int downloadsTo(uint8_t node) {
    int n = 0;
    for (const CanMsg& m : mSpy->requestsTo(node))
      if ((m.Data[0] & 0xE0) == 0x20) ++n;
    return n;
  }
};

TEST_F(TransmitterConfigTest, EveryTypeIsCopiedToAFactoryFreshNodeAndOnlyItsConfiguration) {
  bool first = true;
  for (const char* type : {"TXB", "TXA,rev=02.00", "TXAV1", "M7X", "CRV5", "5100", "5200", "6400"}) {
    SCOPED_TRACE(type);
    if (!first) TearDown();
    first = false;
    openDevices(QStringLiteral("1=%1;2=%1,serial=424242").arg(QLatin1String(type)));
    setSim(1, 0x1017, 0, 700);
    setSim(1, 0x1800, 5, 250);
    const DcfDocument doc = save();
    for (const DcfEntry& e : doc.entries) {
      const bool configuration = e.index == 0x1018 || (e.index >= 0x1005 && e.index <= 0x1017) ||
                                 (e.index >= 0x1400 && e.index <= 0x1BFF) || e.index == 0x61A0 ||
                                 e.index == 0x61A1 || e.index == 0x2330;
      EXPECT_TRUE(configuration) << std::hex << e.index;
    }
    const QList<uint32_t> factory = factorySnapshot(2);
    connect(2);
    TransmitterConfigLoader loader(mDMU, mPrompter);
    ASSERT_TRUE(loader.Prepare(doc, {})) << loader.Refusal().toStdString();
    EXPECT_GE(loader.Differences(), 2);
    EXPECT_TRUE(loader.Apply());
    for (const auto& row : loader.Rows())
      EXPECT_EQ(row.state, tState::Verified)
          << std::hex << row.index << "/" << int(row.subindex) << " " << row.reason.toStdString();
    EXPECT_EQ(simValue(2, 0x1017, 0), 700u);
    EXPECT_EQ(simValue(2, 0x1800, 5), 250u);
    EXPECT_EQ(factorySnapshot(2), factory);
    EXPECT_EQ(mDMU.mNodeID, 2);
    // A second run finds nothing to write.
    ASSERT_TRUE(loader.Prepare(doc, {}));
    EXPECT_EQ(loader.Differences(), 0);
  }
}

TEST_F(TransmitterConfigTest, FilesThatDoNotFitAreRefusedBeforeAnyWrite) {
  openDevices(QStringLiteral("1=TXB;2=TXB,serial=424242;3=TXA,rev=02.00"));
  const DcfDocument good = save();
  const struct {
    const char* what;
    std::function<void(DcfDocument&)> change;
    int refusal;
  } cases[] = {
      {"another product", [](DcfDocument& d) { d.productCode += 1; }, 2232},
      {"a value beyond its type",
       [](DcfDocument& d) {
         DcfEntry e;
         e.index = 0x100D;
         e.dataType = 0x0005;
         e.value = "300";
         d.entries.removeIf([](const DcfEntry& x) { return x.index == 0x100D; });
         d.entries << e;
       },
       2236},
      {"a read-only object made writable",
       [](DcfDocument& d) {
         for (DcfEntry& e : d.entries)
           if (e.index == 0x1018 && e.subindex == 4) {
             e.accessType = "rw";
             e.value = "1";
           }
       },
       2234},
      {"an object the type does not have",
       [](DcfDocument& d) {
         DcfEntry e;
         e.index = 0x1000;
         e.value = "5";
         d.entries << e;
       },
       2234},
      {"another data type",
       [](DcfDocument& d) {
         for (DcfEntry& e : d.entries)
           if (e.index == 0x1017) e.dataType = 0x0007;
       },
       2235},
  };
  connect(2);
  for (const auto& c : cases) {
    DcfDocument doc = good;
    doc.entries.removeIf([](const DcfEntry& e) { return e.index == 0x1017; });
    DcfEntry heartbeat;
    heartbeat.index = 0x1017;
    heartbeat.dataType = 0x0006;
    heartbeat.value = "900";
    doc.entries << heartbeat;  // a difference, so that something would be written
    c.change(doc);
    mSpy->clear();
    TransmitterConfigLoader loader(mDMU, mPrompter);
    EXPECT_FALSE(loader.Prepare(doc, {})) << c.what;
    const QString head = ResourceHandler.getResourceString(c.refusal).section(QLatin1Char('%'), 0, 0);
    EXPECT_TRUE(loader.Refusal().startsWith(head)) << c.what << ": " << loader.Refusal().toStdString();
    EXPECT_EQ(downloadsTo(2), 0) << c.what;
  }
  // A TX-A's file on a TX-B.
  connect(3);
  DcfDocument txa;
  TransmitterConfigReader reader(mDMU);
  ASSERT_TRUE(reader.Read(txa, false, 250));
  connect(2);
  mSpy->clear();
  TransmitterConfigLoader loader(mDMU, mPrompter);
  EXPECT_FALSE(loader.Prepare(txa, {}));
  EXPECT_EQ(downloadsTo(2), 0);
}

// A file from another firmware revision of the same product is written only when the user says so.
TEST_F(TransmitterConfigTest, AnotherRevisionIsWrittenOnlyAfterTheUserSaysYes) {
  openDevices(QStringLiteral("1=TXB;2=TXB,serial=424242"));
  setSim(1, 0x1017, 0, 700);
  DcfDocument doc = save();
  doc.revision += 1;
  const uint32_t before = simValue(2, 0x1017, 0);
  connect(2);
  for (const auto answer : {IPrompter::No, IPrompter::Yes}) {
    const bool yes = answer == IPrompter::Yes;
    SCOPED_TRACE(yes ? "yes" : "no");
    mPrompter.mShown.clear();
    mPrompter.mAnswers = {answer};
    mSpy->clear();
    TransmitterConfigLoader loader(mDMU, mPrompter);
    const QString question = ResourceHandler.getResourceString(2233).section(QLatin1Char('%'), 0, 0);
    EXPECT_EQ(loader.Prepare(doc, {}), yes) << loader.Refusal().toStdString();
    ASSERT_FALSE(mPrompter.mShown.isEmpty());
    EXPECT_EQ(mPrompter.mShown.last().kind, IPrompter::Kind::Confirmation);
    EXPECT_TRUE(mPrompter.mShown.last().text.startsWith(question))
        << mPrompter.mShown.last().text.toStdString();
    if (yes) {
      EXPECT_TRUE(loader.Apply());
      EXPECT_EQ(simValue(2, 0x1017, 0), 700u);
    } else {
      EXPECT_EQ(loader.Refusal(), ResourceHandler.getResourceString(2255));
      EXPECT_EQ(downloadsTo(2), 0);
      EXPECT_EQ(simValue(2, 0x1017, 0), before);
    }
  }
}

TEST_F(TransmitterConfigTest, TheAdjustmentIsWrittenOnlyWhenAsked) {
  openDevices(QStringLiteral("1=TXB;2=TXB,serial=424242"));
  connect(1);
  uint32_t bits = FloatBits(0.25f), err = 0;
  ASSERT_EQ(mDMU.W_Object(0x6124, 1, bits, err, 4), SDO_OK);
  const DcfDocument doc = save(true);
  ASSERT_NE(doc.find(0x6124, 1), nullptr);
  const uint32_t before = simValue(2, 0x6124, 1);
  connect(2);
  TransmitterConfigLoader loader(mDMU, mPrompter);
  ASSERT_TRUE(loader.Prepare(doc, {}));
  EXPECT_TRUE(loader.Apply());
  EXPECT_EQ(simValue(2, 0x6124, 1), before);
  ASSERT_TRUE(loader.Prepare(doc, {true, 0}));
  EXPECT_TRUE(loader.Apply());
  EXPECT_EQ(simValue(2, 0x6124, 1), FloatBits(0.25f));
}

// A fault during the writes of three differences (heartbeat, event timer, auto-operational flag, written
// in that order): the load fails, each value says whether it is in the device, and a re-run completes.
TEST_F(TransmitterConfigTest, AFaultDuringTheWritesIsReportedAndARerunCompletes) {
  const struct {
    const char* what;
    std::function<void(sim::SimCanOpenNode*, sim::SimEndpoint*)> fault;  // on node 2, on the bus thread
    tState heartbeat, eventTimer, autoOperational;
    uint8_t heartbeatResult;  // of the heartbeat's failed access
    int reason;               // of the heartbeat's failure, 0: none checked
    int rerun;                // differences the re-run finds
  } cases[] = {
      {"an abort on one object",
       [](sim::SimCanOpenNode* n, sim::SimEndpoint*) {
         n->find(0x1017, 0)->onWrite = [](uint32_t) -> uint32_t { return 0x08000020; };
       },
       tState::Failed, tState::Verified, tState::Verified, SDO_ABORT, 0, 1},
      // The node answers the heartbeat's write and then nothing more: the store that should keep it is not
      // answered, the event timer gets no answer, the auto-operational flag is not sent any more.
      {"a node that falls silent",
       [](sim::SimCanOpenNode* n, sim::SimEndpoint*) {
         n->find(0x1017, 0)->onWrite = [n](uint32_t) -> uint32_t {
           n->faults().silent = true;
           return 0;
         };
       },
       tState::Failed, tState::Failed, tState::NotWritten, SDO_TIMEOUT, 0, 3},
      // Another master resets the node just after the heartbeat was written: the heartbeat is lost, nothing
      // more is sent, nothing is stored.
      {"a reset by another master",
       [](sim::SimCanOpenNode* n, sim::SimEndpoint* other) {
         n->find(0x1017, 0)->onWrite = [n, other](uint32_t value) -> uint32_t {
           n->find(0x1017, 0)->value = value;
           CanMsg reset;
           reset.Id = 0;
           reset.Len = 2;
           reset.Data[0] = 0x81;
           reset.Data[1] = 2;
           sim::Simulation::instance().bus().send(other, reset);
           return 0;
         };
       },
       tState::Failed, tState::NotWritten, tState::NotWritten, 0, 2271, 3},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) TearDown();
    first = false;
    openDevices(QStringLiteral("1=TXB;2=TXB,serial=424242"));
    setSim(1, 0x1017, 0, 700);
    setSim(1, 0x1800, 5, 250);
    setSim(1, 0x2330, 0, 1);
    const DcfDocument doc = save();
    OnSim([&] { c.fault(node(2), mSpy.get()); });
    connect(2);
    TransmitterConfigLoader loader(mDMU, mPrompter);
    ASSERT_TRUE(loader.Prepare(doc, {}));
    EXPECT_EQ(loader.Differences(), 3);
    EXPECT_FALSE(loader.Apply());
    for (const auto& row : loader.Rows()) {
      if (!row.write) continue;
      const tState want = row.index == 0x1017   ? c.heartbeat
                          : row.index == 0x1800 ? c.eventTimer
                                                : c.autoOperational;
      EXPECT_EQ(row.state, want) << std::hex << row.index;
      // What the row says is what the device holds.
      EXPECT_EQ(simValue(2, row.index, row.subindex) == row.raw, row.state == tState::Verified)
          << std::hex << row.index;
      if (row.index == 0x1017) {
        EXPECT_EQ(row.result, c.heartbeatResult);
        if (c.heartbeatResult == SDO_ABORT) {
          EXPECT_EQ(row.abortCode, 0x08000020u);
        }
        if (c.reason != 0) {
          const QString head = ResourceHandler.getResourceString(c.reason).section(QLatin1Char('%'), 0, 0);
          EXPECT_TRUE(row.reason.startsWith(head)) << row.reason.toStdString();
        }
      } else if (row.state == tState::Failed) {
        EXPECT_EQ(row.result, SDO_TIMEOUT) << std::hex << row.index;
      }
    }
    OnSim([this] {
      node(2)->faults().silent = false;
      node(2)->find(0x1017, 0)->onWrite = nullptr;
    });
    ASSERT_TRUE(loader.Prepare(doc, {}));
    EXPECT_EQ(loader.Differences(), c.rerun);
    EXPECT_TRUE(loader.Apply());
    EXPECT_EQ(simValue(2, 0x1017, 0), 700u);
    EXPECT_EQ(simValue(2, 0x1800, 5), 250u);
    EXPECT_EQ(simValue(2, 0x2330, 0), 1u);
  }
}

TEST_F(TransmitterConfigTest, ANewNodeIdIsWrittenLastAndTheNodeAnswersThere) {
  openDevices(QStringLiteral("1=TXB;2=TXB,serial=424242"));
  setSim(1, 0x1017, 0, 700);
  const DcfDocument doc = save();
  connect(2);
  TransmitterConfigLoader loader(mDMU, mPrompter);
  ASSERT_TRUE(loader.Prepare(doc, {false, 9}));
  ASSERT_FALSE(loader.Rows().isEmpty());
  EXPECT_EQ(loader.Rows().last().index, 0);  // the node ID
  EXPECT_TRUE(loader.Apply());
  EXPECT_EQ(mDMU.mNodeID, 9);
  EXPECT_TRUE(mDMU.TypeIdentified());
  uint32_t value = 0, err = 0;
  EXPECT_EQ(mDMU.R_Object(0x1017, 0, value, err), SDO_OK);
  EXPECT_EQ(value, 700u);
}

}  // namespace
