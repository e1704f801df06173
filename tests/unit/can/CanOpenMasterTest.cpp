/*
 * Checks the CANopen master frame by frame against a simulated node 9: SDO reads and writes, NMT
 * and SYNC, time-outs, and the choice among answers that do not belong to the request. The fixture
 * opens the bus with a foreign node 7 and then adds node 9 with two known objects. Tests compare
 * either what RW_Object returns or, through a FrameRecorder, the bytes that went onto the bus. The
 * last tests need no bus and check the tables of bit timings and error texts.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <chrono>

#include "SimBusFixture.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "sim/SimCanOpenNode.h"

namespace {

class CanOpenMasterTest : public SimBusFixture {
 protected:
  // A bare node at ID 9 with a one-byte and a four-byte object, beside the foreign node 7.
  void SetUp() override {
    // Must come first, as the node is created on the bus that this opens. TearDown goes the other
    // way and removes the node before the base class runs.
    openBus(QStringLiteral("7=FOREIGN"));
    mNode = std::make_unique<sim::SimCanOpenNode>(sim::Simulation::instance().bus(), 9);
    mNode->define(0x2000, 1, 0x99, 1);
    mNode->define(0x2000, 2, 0xA1B2C3D4, 4);
    mMaster.mNodeID = 9;
    mMaster.mTimeout = 50;
  }
  void TearDown() override {
    mNode.reset();
    SimBusFixture::TearDown();
  }

  std::unique_ptr<sim::SimCanOpenNode> mNode;
  tCANopenPEAK mMaster;
  // RW_Object takes both by reference. What mData holds afterwards depends on the result: the
  // value after a read, the abort code after SDO_ABORT, the old content after a time-out.
  uint32_t mData = 0, mErr = 0;
};

TEST_F(CanOpenMasterTest, UploadDecodesEveryAnswerWidth) {
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 1, mData, mErr, 0), SDO_OK);
  EXPECT_EQ(mData, 0x99u);
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 2, mData, mErr, 0), SDO_OK);
  EXPECT_EQ(mData, 0xA1B2C3D4u);
  EXPECT_EQ(mErr, 0u);
}

TEST_F(CanOpenMasterTest, AbortGivesResultOneWithTheCode) {
  // The two codes tell apart a missing object and a missing subindex: 0x3000 is not defined at
  // all, while 0x2000 exists but has no subindex 7. The code arrives in the data argument, not in
  // the error argument.
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x3000, 0, mData, mErr, 0), SDO_ABORT);
  EXPECT_EQ(mData, 0x06020000u);
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 7, mData, mErr, 0), SDO_ABORT);
  EXPECT_EQ(mData, 0x06090011u);
}

TEST_F(CanOpenMasterTest, DownloadCommandBytesAndAnswerOverwritesData) {
  FrameRecorder rec(sim::Simulation::instance().bus());
  const struct {
    uint8_t len;
    uint8_t command;
  } cases[] = {{0, 0x22}, {1, 0x2F}, {2, 0x2B}, {3, 0x27}, {4, 0x23}};
  // For lengths 1 to 4 the command is 0x23 plus the number of unused bytes times 4: length 1
  // leaves 3 unused, giving 0x23 + 12 = 0x2F. Length 0 sends 0x22, which states no size. The four
  // data bytes go out whole in each case, low byte first, so just the command differs.
  for (const auto& c : cases) {
    // Cleared on each round so that the front frame is this round's request. The data is set again
    // too, since the download before it left 0 there.
    rec.frames.clear();
    mData = 0x12345678;
    ASSERT_EQ(mMaster.RW_Object(atWrite, 0x2000, 2, mData, mErr, c.len), SDO_OK) << int(c.len);
    ASSERT_GE(rec.frames.size(), 1u);
    const CanMsg& req = rec.frames.front();
    EXPECT_EQ(req.Id, 0x609u);
    EXPECT_EQ(req.Len, 8);
    const uint8_t expected[8] = {c.command, 0x00, 0x20, 0x02, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(std::vector<uint8_t>(req.Data, req.Data + 8), std::vector<uint8_t>(expected, expected + 8))
        << "length " << int(c.len);
    EXPECT_EQ(mData, 0u) << "a download hands back the answer's data bytes";
  }
  // An expedited transfer has room for four bytes, so a length of 5 throws instead of returning a
  // result code.
  EXPECT_THROW(mMaster.RW_Object(atWrite, 0x2000, 2, mData, mErr, 5), eSendaro);
}

TEST_F(CanOpenMasterTest, NmtAndSyncFrames) {
  FrameRecorder rec(sim::Simulation::instance().bus());
  mMaster.StartNode();
  mMaster.StopNode();
  mMaster.EnterPreOperational();
  mMaster.ResetCommunication();
  mMaster.SYNC();
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> seen;
  // Keeps NMT commands (ID 0) and SYNC (ID 0x80) and passes over what the nodes themselves send in
  // reply. SYNC is expected with no data at all.
  for (const CanMsg& m : rec.frames)
    if (m.Id == 0 || m.Id == 0x80) seen.push_back({m.Id, std::vector<uint8_t>(m.Data, m.Data + m.Len)});
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> expected = {
      {0, {0x01, 9}}, {0, {0x02, 9}}, {0, {0x80, 9}}, {0, {0x82, 9}}, {0x80, {}}};
  EXPECT_EQ(seen, expected);
  // The last NMT command was the communication reset, after which a node comes up pre-operational
  // by itself.
  EXPECT_EQ(mNode->nmtState(), sim::SimCanOpenNode::NmtState::PreOperational);
}

TEST_F(CanOpenMasterTest, StoppedNodeDoesNotAnswerSdo) {
  mMaster.StopNode();
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 1, mData, mErr, 0), SDO_TIMEOUT);
  // Starting the node again shows that its state caused the time-out and that the master can go on
  // after it.
  mMaster.StartNode();
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 1, mData, mErr, 0), SDO_OK);
}

TEST_F(CanOpenMasterTest, StoreAndRestoreSendTheSignatures) {
  FrameRecorder rec(sim::Simulation::instance().bus());
  EXPECT_EQ(mMaster.StoreParameters(mData, mErr), SDO_OK);
  EXPECT_EQ(mMaster.RestoreParameters(mData, mErr), SDO_OK);
  ASSERT_GE(rec.frames.size(), 4u);
  // Each request is followed by its answer, so the requests are frames 0 and 2. The signature
  // letters appear in reading order on the bus, which as a number sent low byte first is
  // 0x65766173 for save.
  const CanMsg& save = rec.frames[0];
  const CanMsg& load = rec.frames[2];
  EXPECT_EQ(std::vector<uint8_t>(save.Data, save.Data + 8),
            (std::vector<uint8_t>{0x23, 0x10, 0x10, 1, 's', 'a', 'v', 'e'}));
  EXPECT_EQ(std::vector<uint8_t>(load.Data, load.Data + 8),
            (std::vector<uint8_t>{0x23, 0x11, 0x10, 1, 'l', 'o', 'a', 'd'}));
}

TEST_F(CanOpenMasterTest, SkipsForeignRemoteAndExtendedFrames) {
  mNode->faults().foreignNode = 7;
  mNode->faults().noise = true;
  // Another node's answer to the same index arrives first as well.
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 2, mData, mErr, 0), SDO_OK);
  EXPECT_EQ(mData, 0xA1B2C3D4u);
}

TEST_F(CanOpenMasterTest, AnswerToAnotherSubindexIsSkipped) {
  // A late answer for subindex 1 must not satisfy a request for subindex 2.
  mNode->faults().lateMs = 20;
  // The answer comes 20 ms after the request and 15 ms after the master gave up, so it can fall
  // into the next read. It has the right node and index, and the subindex alone shows that it is
  // not meant.
  mMaster.mTimeout = 5;
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 1, mData, mErr, 0), SDO_TIMEOUT);
  mNode->faults().lateMs = 0;
  mMaster.mTimeout = 100;
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 2, mData, mErr, 0), SDO_OK);
  EXPECT_EQ(mData, 0xA1B2C3D4u);
}

TEST_F(CanOpenMasterTest, LateAnswerToEarlierRequestIsNotTakenAsTheAnswer) {
  {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    mNode->faults().lateMs = 60;  // the answer comes within one more time-out
  }
  mMaster.mTimeout = 40;
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 2, mData, mErr, 0), SDO_TIMEOUT);
  {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    mNode->setValue(0x2000, 2, 0x55);  // the second answer carries the new value
  }
  mMaster.mTimeout = 200;
  // Node, index and subindex are the same in both requests, so the frame's address cannot tell the
  // answers apart. The old answer would give 0xA1B2C3D4. The new one is 60 ms late as well, well
  // within the 200 ms allowed.
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 2, mData, mErr, 0), SDO_OK);
  EXPECT_EQ(mData, 0x55u);
}

TEST_F(CanOpenMasterTest, TimeoutEndsWhileABabblingNodeFloodsTheBus) {
  // The babble comes from node 7 while the master asks node 42, so frames keep arriving and none
  // can be the answer.
  node(7)->faults().babble = true;
  mMaster.mNodeID = 42;  // absent
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x1018, 1, mData, mErr, 0), SDO_TIMEOUT);
  // Ends (at its time-out of 50 ms); the generous bound only catches a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CanOpenMasterTest, SilentNodeTimesOutAndDataStaysUnchanged) {
  mNode->faults().silent = true;
  // A pattern no object here holds, so any write to the data would show. The error argument stays
  // 0 because a missing answer is not a driver error.
  mData = 0xDEADBEEF;
  EXPECT_EQ(mMaster.RW_Object(atRead, 0x2000, 2, mData, mErr, 0), SDO_TIMEOUT);
  EXPECT_EQ(mData, 0xDEADBEEFu);
  EXPECT_EQ(mErr, 0u);
}

TEST_F(SimBusFixture, BitRateIndexChoosesTheBusSpeed) {
  tCANopenPEAK master;
  master.mNodeID = 7;
  master.mTimeout = 20;
  uint32_t data = 0, err = 0;
  // 255 = no bit rate selected: the adapter opens at 250 kbit/s, where the node runs.
  openBus(QStringLiteral("7=FOREIGN"), 255);
  EXPECT_EQ(master.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_OK);
  mAdapter.Close();
  // Index 0 stands for 1 Mbit/s. The adapter is closed first and opened anew, and the same read
  // that worked a moment ago must now time out.
  ASSERT_EQ(mAdapter.Init(0, 0, 0, 0), 0u);  // 1 Mbit/s: the node cannot be heard
  EXPECT_EQ(master.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_TIMEOUT);
}

TEST(CanOpenMasterTables, BitTiming) {
  const uint16_t expected[] = {0x0014, 0x0016, 0x001C, 0x011C, 0x031C, 0x432F, 0x472F, 0x532F};
  for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(BitTimingOfIndex(i), expected[i]);
  // Index 8 and above, including 255 for no selection, fall back to the timing of index 3, which
  // is 250 kbit/s.
  EXPECT_EQ(BitTimingOfIndex(8), 0x011C);
  EXPECT_EQ(BitTimingOfIndex(255), 0x011C);
}

TEST(CanOpenMasterTables, AbortAndDriverTexts) {
  const int saved = ResourceHandler.mLanguageId;
  for (int lang : {0, 1}) {
    ResourceHandler.mLanguageId = lang;
    // Both 0 and a code that is not in the table give NO_ERROR, so this text alone does not prove
    // that a transfer went well.
    EXPECT_EQ(tCANopenPEAK::DecodeSDOAbortCode(0), "NO_ERROR");
    EXPECT_EQ(tCANopenPEAK::DecodeSDOAbortCode(0x12345678), "NO_ERROR");
    EXPECT_EQ(tCANopenPEAK::DecodeSDOAbortCode(0x06020000), "OBJECT_DOES_NOT_EXIST");
    EXPECT_EQ(tCANopenPEAK::DecodeSDOAbortCode(0x05040001), "COMMAND_SPECIFIER_NOT VALID");
    EXPECT_EQ(tCANopenPEAK::DecodePEAKError(0x9999), "");
    // All 31 known codes have a text of their own.
    const uint32_t known[] = {
        0x05040001, 0x06010001, 0x06010002, 0x06020000, 0x06040041, 0x06060000, 0x06090011, 0x06090030,
        0x08000000, 0x08000020, 0x05030000, 0x05040000, 0x05040002, 0x05040003, 0x05040004, 0x05040005,
        0x06010000, 0x06040042, 0x06040043, 0x06040047, 0x06070010, 0x06070012, 0x06070013, 0x06090031,
        0x06090032, 0x06090036, 0x060A0023, 0x08000021, 0x08000022, 0x08000023, 0x08000024};
    // A set drops duplicates, so it reaches 31 entries just when no two codes share a text. It is
    // built anew for each language.
    QSet<QString> texts;
    for (uint32_t code : known) {
      const QString t = tCANopenPEAK::DecodeSDOAbortCode(code);
      EXPECT_FALSE(t.isEmpty() || t == "NO_ERROR") << std::hex << code;
      texts.insert(t);
    }
    EXPECT_EQ(texts.size(), 31);
  }
  ResourceHandler.mLanguageId = 0;
  EXPECT_EQ(tCANopenPEAK::DecodePEAKError(0x0020), "Empfangspuffer ist leer");
  ResourceHandler.mLanguageId = 1;
  EXPECT_EQ(tCANopenPEAK::DecodePEAKError(0x0020), "Receive Queue empty");
  EXPECT_EQ(tCANopenPEAK::DecodePEAKError(0x0000), "No error");
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line and the
  // language is put back for later tests.
  ResourceHandler.mLanguageId = saved;
}

}  // namespace
