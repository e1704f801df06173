// The layer setting services against the simulated bus: identity read, switch mode global and
// selective with the wait for the confirmation under foreign traffic, babble and silence.
#include <chrono>

#include "canopen/LssMaster.h"
#include "canopen/LssTexts.h"
#include "common/TResourceHandler.h"
#include "device/DeviceTestSupport.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Puts other traffic on the bus right after the last request of switch mode selective.
class Chatter : public sim::SimEndpoint {
 public:
  Chatter(sim::SimBus& bus, std::vector<CanMsg> frames) : mBus(bus), mFrames(std::move(frames)) {
    mBus.attach(this);
  }
  ~Chatter() override { mBus.detach(this); }
  void receive(const CanMsg& msg) override {
    if (msg.Id != 0x7E5 || msg.Data[0] != 0x43) return;
    for (const CanMsg& m : mFrames) mBus.send(this, m);
  }

 private:
  sim::SimBus& mBus;
  std::vector<CanMsg> mFrames;
};

CanMsg Frame(uint32_t id, uint8_t type, uint8_t first) {
  CanMsg m;
  m.Id = id;
  m.MsgType = type;
  m.Len = 8;
  m.Data[0] = first;
  return m;
}

class LssMasterTest : public SimBusFixture {
 protected:
  void SetUp() override { mDMU.mNodeID = 1; }
  void TearDown() override {
    ResourceHandler.mLanguageId = 1;
    SimBusFixture::TearDown();
  }
  LssMaster::tIdentity IdentityOf(uint8_t id) {
    LssMaster::tIdentity identity{};
    OnSim([&] {
      for (int i = 0; i < 4; ++i) identity[i] = node(id)->value(0x1018, uint8_t(i + 1));
    });
    return identity;
  }
  // Runs switch mode selective and notes how long it took.
  LssSelectiveResult Selective(const LssMaster::tIdentity& identity) {
    const auto start = clock_type::now();
    LssSelectiveResult r = LssMaster(mDMU).SwitchModeSelective(identity);
    mElapsed = clock_type::now() - start;
    return r;
  }
  static QString T(int id) { return ResourceHandler.getResourceString(id); }

  tCANopenDMU mDMU;
  clock_type::duration mElapsed{};
};

TEST_F(LssMasterTest, SwitchModeGlobalSendsExactlyOneFrame) {
  openBus(QStringLiteral("1=TXB"));
  for (const uint8_t mode : {LssMaster::lmConfiguration, LssMaster::lmOperation}) {
    FrameRecorder recorder(sim::Simulation::instance().bus());
    EXPECT_EQ(LssMaster(mDMU).SwitchModeGlobal(LssMaster::tLssMode(mode)), 0u);
    const std::vector<CanMsg> frames = recorder.seen();
    ASSERT_EQ(frames.size(), 1u);
    const CanMsg& m = frames.front();
    EXPECT_EQ(m.Id, 0x7E5u);
    EXPECT_EQ(m.MsgType, MSGTYPE_STANDARD);
    ASSERT_EQ(m.Len, 8);
    const uint8_t expected[8] = {0x04, mode, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m.Data, expected, 8), 0) << int(mode);
    EXPECT_EQ(
        OnSim([this] { return dynamic_cast<sim::SimTransmitter*>(node(1))->lss().configurationMode(); }),
        mode == LssMaster::lmConfiguration);
  }
  // A refused write is reported with the driver code.
  OnSim([](sim::Simulation& s) { s.bus().refuseWrites(CAN_ERR_BUSOFF, 0, 1); });
  EXPECT_EQ(LssMaster(mDMU).SwitchModeGlobal(LssMaster::lmOperation), CAN_ERR_BUSOFF);
}

TEST_F(LssMasterTest, IdentityReadGivesUnsignedWordsAndGoesOnAfterAFailure) {
  // Copies of each answer from another node and as remote and extended frames do not disturb it.
  openBus(QStringLiteral("1=TXB,serial=3000000000,foreign=5,noise"));
  OnSim([this] { node(1)->remove(0x1018, 3); });
  const auto words = LssMaster(mDMU).ReadIdentity();
  EXPECT_EQ(words[0].result, SDO_OK);
  EXPECT_EQ(words[0].value, 0x2E5u);
  EXPECT_EQ(words[1].value, 2100u);
  EXPECT_EQ(words[2].result, SDO_ABORT);
  EXPECT_EQ(words[2].value, sim::SimCanOpenNode::kAbortNoSubindex);
  EXPECT_EQ(words[3].result, SDO_OK);
  EXPECT_EQ(words[3].value, 3000000000u);
}

TEST_F(LssMasterTest, IdentityFieldsAreUnsigned32BitNumbers) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"3000000000", true, 3000000000u},
      {"4294967295", true, 0xFFFFFFFFu},
      {"$FFFFFFFF", true, 0xFFFFFFFFu},
      {" $2e5 ", true, 0x2E5u},
      {"0", true, 0},
      {"4294967296", false, 0},
      {"$100000000", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"", false, 0},
      {"$", false, 0},
      {"0x10", false, 0},
      {"12 3", false, 0},
      {"$1G", false, 0},
      {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t v = 7;
    EXPECT_EQ(LssMaster::ParseIdentityField(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(LssMasterTest, SelectiveRecognisesTheAnswerAmongForeignFrames) {
  openBus(QStringLiteral("1=TXB;2=TXA"));
  // An SDO answer of another node and another LSS answer are wrong answers; remote and extended
  // frames are no answers at all.
  Chatter chatter(sim::Simulation::instance().bus(),
                  {Frame(0x582, MSGTYPE_STANDARD, 0x43), Frame(0x7E4, MSGTYPE_RTR, 0x44),
                   Frame(0x7E4, MSGTYPE_EXTENDED, 0x44), Frame(0x7E4, MSGTYPE_STANDARD, 0x5D)});
  const LssSelectiveResult r = Selective(IdentityOf(1));
  EXPECT_TRUE(r.Succeeded());
  ASSERT_EQ(r.foreignCount, 2u);
  EXPECT_EQ(LssSelectiveResult::FrameText(r.foreignFrames[0]), QStringLiteral("582#4300000000000000"));
  EXPECT_EQ(LssSelectiveResult::FrameText(r.foreignFrames[1]), QStringLiteral("7E4#5D00000000000000"));
  // The confirmation came: no message box, the other frames are named in the monitor.
  EXPECT_TRUE(r.Reports().isEmpty());
  EXPECT_EQ(r.MonitorLines(),
            QStringList({T(2610).arg("582#4300000000000000"), T(2610).arg("7E4#5D00000000000000")}));
  EXPECT_EQ(r.SuccessText(), T(2614).arg(2));
  EXPECT_GE(mElapsed, std::chrono::milliseconds(LssMaster::kSelectiveWaitMs));
  OnSim([this] {
    EXPECT_TRUE(dynamic_cast<sim::SimTransmitter*>(node(1))->lss().configurationMode());
    EXPECT_FALSE(dynamic_cast<sim::SimTransmitter*>(node(2))->lss().configurationMode());
  });
}

TEST_F(LssMasterTest, AnswerThenSilenceEndsAfterTheSecondWithoutTimeOut) {
  // The serial number above 2^31 is an identity like any other.
  openBus(QStringLiteral("1=TXB,serial=3000000000"));
  const LssSelectiveResult r = Selective(IdentityOf(1));
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.foreignCount, 0u);
  EXPECT_TRUE(r.Reports().isEmpty());
  EXPECT_TRUE(r.MonitorLines().isEmpty());
  EXPECT_EQ(r.SuccessText(), T(LssTexts::kSelectiveAnswered));
  EXPECT_GE(mElapsed, std::chrono::milliseconds(LssMaster::kSelectiveWaitMs));
  EXPECT_LT(mElapsed, std::chrono::milliseconds(3 * LssMaster::kSelectiveWaitMs));  // no hang

  // Another serial number: no node answers.
  LssMaster::tIdentity other = IdentityOf(1);
  other[3] = 3000000001u;
  const LssSelectiveResult none = Selective(other);
  EXPECT_FALSE(none.answered);
  EXPECT_EQ(none.Reports(),
            QStringList{T(LssTexts::kTimeOut) + "\n" + T(2612).arg(LssMaster::kSelectiveWaitMs)});
}

TEST_F(LssMasterTest, BabbleEndsAtTheDeadlineAndIsReportedInSummary) {
  openBus(QStringLiteral("1=TXB;2=TXA,babble"));
  const LssSelectiveResult r = Selective(IdentityOf(1));
  EXPECT_LT(mElapsed, std::chrono::milliseconds(3 * LssMaster::kSelectiveWaitMs));
  EXPECT_TRUE(r.answered);
  ASSERT_GT(r.foreignCount, uint64_t(LssSelectiveResult::kSingleReports));
  EXPECT_EQ(r.foreignFrames.size(), size_t(LssSelectiveResult::kKeptFrames));
  EXPECT_EQ(r.foreignFrames.front().Id, 0x181u);
  // Confirmed: the kept frames one by one in the monitor and the rest in one line, no message box.
  EXPECT_TRUE(r.Reports().isEmpty());
  const QStringList lines = r.MonitorLines();
  ASSERT_EQ(lines.size(), LssSelectiveResult::kKeptFrames + 1);
  EXPECT_EQ(lines.front(), T(2610).arg(LssSelectiveResult::FrameText(r.foreignFrames.front())));
  EXPECT_EQ(lines.back(), T(2611).arg(r.foreignCount - LssSelectiveResult::kKeptFrames));
  // The command line still warns of the first ones singly and sums up the rest.
  QStringList expected(LssSelectiveResult::kSingleReports, T(LssTexts::kWrongAnswer));
  expected << T(LssTexts::kMoreWrongAnswers).arg(r.foreignCount - LssSelectiveResult::kSingleReports);
  EXPECT_EQ(r.ForeignReports(), expected);

  // No node with the identity: one message box, the time-out with its reason and the frames' number.
  LssMaster::tIdentity other = IdentityOf(1);
  other[0] ^= 1;
  const LssSelectiveResult none = Selective(other);
  EXPECT_FALSE(none.answered);
  ASSERT_GT(none.foreignCount, 0u);
  EXPECT_EQ(none.Reports(),
            QStringList{T(LssTexts::kTimeOut) + "\n" + T(2612).arg(LssMaster::kSelectiveWaitMs) + "\n" +
                        T(2613).arg(none.foreignCount)});
}

TEST_F(LssMasterTest, ARefusedRequestNamesItselfAndSendsNoMore) {
  openBus(QStringLiteral("1=TXB"));
  ResourceHandler.mLanguageId = 0;
  const char* texts[] = {"Fehler bei CAN Write (VendorID)", "Fehler bei CAN Write (ProductCode)",
                         "Fehler bei CAN Write (RevisionNumber)", "Fehler bei CAN Write (SerialNumber)"};
  for (int failing = 0; failing < 4; ++failing) {
    FrameRecorder recorder(sim::Simulation::instance().bus());
    OnSim([&](sim::Simulation& s) { s.bus().refuseWrites(CAN_ERR_BUSOFF, uint64_t(failing), 1); });
    const LssSelectiveResult r = Selective(IdentityOf(1));
    EXPECT_EQ(r.failedRequest, failing);
    EXPECT_EQ(r.canErr, CAN_ERR_BUSOFF);
    EXPECT_EQ(r.Reports(), QStringList{QString::fromUtf8(texts[failing])});
    EXPECT_EQ(recorder.seen().size(), size_t(failing));  // the requests before the refused one
    EXPECT_LT(mElapsed, std::chrono::milliseconds(LssMaster::kSelectiveWaitMs));  // no wait
  }
  EXPECT_EQ(T(LssTexts::kWrongAnswer), QStringLiteral("Falsche Antwort aus Switch Mode Selective!"));
  EXPECT_EQ(T(LssTexts::kTimeOut), QStringLiteral("Time Out!"));
  EXPECT_EQ(T(LssTexts::kEditField), QStringLiteral("Fehler beim Lesen der Werte aus Edit-Feld"));
  EXPECT_EQ(T(LssTexts::kCanWrite), QStringLiteral("Fehler bei CAN Write"));
}

}  // namespace
