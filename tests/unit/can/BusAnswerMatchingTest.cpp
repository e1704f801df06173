#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "SdoTestFrames.h"
#include "SimBusFixture.h"
#include "can/BitTiming.h"
#include "can/tCanBus.h"
#include "sim/SimCanOpenNode.h"

// Whose answer is it, on the simulated bus: other masters that read the same object, earlier runs that
// gave up on a late node, a write of another master crossing our read, NMT commands between a given-up
// request and the next. Every late answer is late by a multiple of the time-out the test sets, and the
// next exchange waits many times longer than it, so that machine load cannot change the outcome.
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr uint8_t kNode = 9;
constexpr uint16_t kTimeout = 100;  // ms
constexpr uint32_t kLate = 3 * kTimeout;
constexpr uint16_t kPatient = 10 * kTimeout;  // a time-out the late answers fit into easily

sim::SimBus& Bus() {
  return sim::Simulation::instance().bus();
}

// Another master on the bus: reads the test object as a second tool would, and notes the values the node
// gave its requests.
class OtherMaster : public sim::SimEndpoint {
 public:
  explicit OtherMaster(const std::atomic<uint32_t>& counter) : mCounter(counter) {
    std::lock_guard lock(Bus().mutex());
    Bus().attach(this);
  }
  ~OtherMaster() override {
    stop();
    std::lock_guard lock(Bus().mutex());
    Bus().detach(this);
  }
  void receive(const CanMsg&) override {}
  void send(const CanMsg& m) {
    std::lock_guard lock(Bus().mutex());
    Bus().send(this, m);
  }
  void read() {
    std::lock_guard lock(Bus().mutex());
    Bus().send(this, sdoframes::Upload(kNode, 0x2000, 1));
    mValues.insert(mCounter.load());  // the node computed its answer while the request was delivered
  }
  // Reads every few milliseconds until stopped.
  void startPolling() {
    mPolling = std::thread([this] {
      while (!mStop.load()) {
        read();
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  void stop() {
    mStop = true;
    if (mPolling.joinable()) mPolling.join();
  }
  bool gave(uint32_t value) {
    std::lock_guard lock(Bus().mutex());
    return mValues.contains(value);
  }

 private:
  const std::atomic<uint32_t>& mCounter;
  std::set<uint32_t> mValues;
  std::thread mPolling;
  std::atomic<bool> mStop{false};
};

// A node whose object 0x2000/1 answers each upload with the next number, so that a test sees which
// request an answer belongs to.
class BusAnswerMatchingTest : public SimBusFixture {
 protected:
  void SetUp() override {
    openBus(QStringLiteral("7=FOREIGN"));
    std::lock_guard lock(Bus().mutex());
    mNode = std::make_unique<sim::SimCanOpenNode>(Bus(), kNode);
    mNode->define(0x2000, 1, 0, 4).onRead = [this] { return ++mUploads; };
    mNode->define(0x1008, 0, 0x20425854, 4, sim::SimCanOpenNode::Access::Const);
    mMaster.mNodeID = kNode;
  }
  void TearDown() override {
    SimBusFixture::TearDown();
    std::lock_guard lock(Bus().mutex());
    mNode.reset();
  }
  template <class F>
  void withNode(F f) {
    std::lock_guard lock(Bus().mutex());
    f(*mNode);
  }
  uint8_t read(uint16_t timeout, uint32_t& data) {
    mMaster.mTimeout = timeout;
    return mMaster.RW_Object(atRead, 0x2000, 1, data, mErr, 0);
  }

  std::unique_ptr<sim::SimCanOpenNode> mNode;
  std::atomic<uint32_t> mUploads{0};
  tCANopenPEAK mMaster;
  uint32_t mErr = 0;
};

// A run of the program: a bus of its own on the process's driver, opened for the run and closed at its
// end, with the exchange the master runs.
class ProgramRun {
 public:
  ProgramRun() { mOpened = mBus.Init(BitTimingOfIndex(3), 0, 0, 0) == CAN_ERR_OK; }
  ~ProgramRun() { mBus.Close(); }
  bool opened() const { return mOpened; }
  std::optional<uint32_t> read(uint16_t timeoutMs) {
    const CanMsg request = sdoframes::Upload(kNode, 0x2000, 1);
    const milliseconds timeout(timeoutMs);
    if (mBus.AwaitSdoSlot(request, timeout) != tCanBus::WaitResult::Answered) return std::nullopt;
    tSdoTracker::Waiter waiter;
    if (mBus.Write(request, nullptr, &waiter) != CAN_ERR_OK) return std::nullopt;
    if (mBus.WaitSdo(waiter, timeout) != tCanBus::WaitResult::Answered) return std::nullopt;
    const CanMsg& a = waiter.answer;
    return uint32_t(a.Data[4]) | uint32_t(a.Data[5]) << 8 | uint32_t(a.Data[6]) << 16 |
           uint32_t(a.Data[7]) << 24;
  }

 private:
  tCanBus mBus{PcanDriver::process()};
  bool mOpened = false;
};

TEST_F(BusAnswerMatchingTest, ARunNeverTakesTheLateAnswersOfTheRunBeforeIt) {
  // The process's own bus steps aside: two runs follow each other on the same simulated bus.
  mListening.reset();
  tCanBus::process().Close();
  withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = kLate; });
  {
    ProgramRun first;
    ASSERT_TRUE(first.opened());
    EXPECT_EQ(first.read(kTimeout), std::nullopt) << "the first run took its answer in time";
  }  // answer 1 is still on its way when the first run ends
  {
    ProgramRun second;
    ASSERT_TRUE(second.opened());
    EXPECT_EQ(second.read(kPatient), 2u) << "the second run took the answer the first asked for";
  }
  // The fixture's own bus again, for its tear-down.
  ASSERT_EQ(mAdapter.Init(3, 0, 0, 0), 0u);
}

TEST_F(BusAnswerMatchingTest, NoAnswerOfASecondMasterIsTakenWhateverTheNodesFault) {
  struct Row {
    const char* name;
    void (*fault)(sim::SimFaults&);
    bool answers;
  };
  const Row rows[] = {
      {"no fault", [](sim::SimFaults&) {}, true},
      {"noise", [](sim::SimFaults& f) { f.noise = true; }, true},
      {"babble", [](sim::SimFaults& f) { f.babble = true; }, true},
      {"foreign copies", [](sim::SimFaults& f) { f.foreignNode = 7; }, true},
      // Last: what they leave in line (answers still to come, requests the node dropped) does not count.
      {"late", [](sim::SimFaults& f) { f.lateMs = kLate; }, false},
      {"silent", [](sim::SimFaults& f) { f.silent = true; }, false},
  };
  for (const Row& r : rows) {
    withNode([&](sim::SimCanOpenNode& n) {
      n.faults() = {};
      r.fault(n.faults());
    });
    OtherMaster other(mUploads);
    other.startPolling();
    for (int i = 0; i < 3; ++i) {
      uint32_t data = 0;
      const uint8_t rc = read(r.answers ? kPatient : kTimeout, data);
      if (!r.answers) {
        EXPECT_EQ(rc, SDO_TIMEOUT) << r.name << ": read " << i;
        continue;
      }
      ASSERT_EQ(rc, SDO_OK) << r.name << ": read " << i;
      EXPECT_FALSE(other.gave(data)) << r.name << ": read " << i << " took the other master's value " << data;
    }
    other.stop();
  }
}

TEST_F(BusAnswerMatchingTest, AnswersFromBeforeTheRunThatTrickleInDelayTheReadWithoutFailingIt) {
  // Answers that no request of this run explains (a run that was killed, another tool) keep coming while
  // the read waits for the node to settle: the read waits past its own time-out for that, then takes only
  // its own answer. (Should the second one come late on a loaded machine, the read simply goes earlier.)
  OtherMaster other(mUploads);
  const CanMsg stray = sdoframes::Frame(0x580u + kNode, {0x43, 0x00, 0x20, 0x01, 0xAD, 0xDE, 0, 0});
  other.send(stray);
  std::thread later([&] {
    std::this_thread::sleep_for(milliseconds(kTimeout / 2));
    other.send(stray);
  });
  uint32_t data = 0;
  const uint8_t rc = read(kTimeout, data);
  later.join();
  ASSERT_EQ(rc, SDO_OK) << "the settling node failed the read";
  EXPECT_EQ(data, mUploads.load());
}

// Answers the first upload of 0x1008 as a server does when another master's write of the object crossed
// the read on the wire: the write reached the server first and is refused, then the read is answered.
class CrossingWrite : public sim::SimEndpoint {
 public:
  CrossingWrite() {
    std::lock_guard lock(Bus().mutex());
    Bus().attach(this);
  }
  ~CrossingWrite() override {
    std::lock_guard lock(Bus().mutex());
    Bus().detach(this);
  }
  void receive(const CanMsg& m) override {
    if (mDone || m.Id != 0x600u + kNode + 1 || m.Data[0] != 0x40) return;
    mDone = true;
    const uint8_t node = kNode + 1;
    Bus().send(this, sdoframes::Download(node, 0x1008, 0));
    Bus().send(this, sdoframes::Abort(node, 0x1008, 0, 0x06010002));
    Bus().send(this, sdoframes::Frame(0x580u + node, {0x43, 0x08, 0x10, 0, 'T', 'X', 'B', ' '}));
  }

 private:
  bool mDone = false;
};

TEST_F(BusAnswerMatchingTest, AnotherMastersRefusedWriteIsNotTakenForOurRead) {
  CrossingWrite server;
  mMaster.mNodeID = kNode + 1;
  mMaster.mTimeout = kPatient;
  uint32_t data = 0;
  ASSERT_EQ(mMaster.RW_Object(atRead, 0x1008, 0, data, mErr, 0), SDO_OK)
      << "the refused write's abort was taken";
  EXPECT_EQ(data, 0x20425854u);

  // Our own write of the read-only object is refused with that abort.
  mMaster.mNodeID = kNode;
  data = 1;
  EXPECT_EQ(mMaster.RW_Object(atWrite, 0x1008, 0, data, mErr, 4), SDO_ABORT);
  EXPECT_EQ(data, 0x06010002u);
}

TEST_F(BusAnswerMatchingTest, NmtStartOrPreOperationalDoesNotForgetARequestWeGaveUp) {
  struct Row {
    const char* name;
    uint8_t command;
    bool ours;
  };
  const Row rows[] = {
      {"our start", 0x01, true},
      {"our pre-operational", 0x80, true},
      {"another master's start of all nodes", 0x01, false},
      {"another master's pre-operational", 0x80, false},
  };
  OtherMaster other(mUploads);
  for (const Row& r : rows) {
    withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = kLate; });
    uint32_t data = 0;
    ASSERT_EQ(read(kTimeout, data), SDO_TIMEOUT) << r.name;
    const uint32_t asked = mUploads.load();
    if (r.ours)
      r.command == 0x01 ? mMaster.StartNode() : mMaster.EnterPreOperational();
    else
      other.send(sdoframes::Nmt(r.command, r.command == 0x01 ? 0 : kNode));
    ASSERT_EQ(read(kPatient, data), SDO_OK) << r.name;
    EXPECT_EQ(data, asked + 1) << r.name << ": the late answer was taken for the next read";
  }
}

}  // namespace
