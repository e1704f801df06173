/*
 * Reads one object of a simulated node 9 through a tCANopenPEAK master and checks that a read ends
 * with its own answer, a time-out or a cancel. The object returns a number that grows by one with
 * each upload the node serves, so the value read tells which request was answered. The tests make
 * answers late, silent or noisy by setting faults on the node, or let a second endpoint ask the
 * same node. Whatever touches the node or the endpoints takes the bus mutex first, while the
 * master's own reads run without it held here.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <mutex>

#include "SimBusFixture.h"
#include "can/tCanBus.h"
#include "common/tCancelToken.h"
#include "sim/SimCanOpenNode.h"

namespace {

using namespace std::chrono_literals;

// Another master on the bus: sends requests of its own, as a second tool would.
class OtherMaster : public sim::SimEndpoint {
 public:
  // Joins and leaves the bus under its mutex. A caller must therefore not hold that mutex when it
  // creates or destroys one of these.
  explicit OtherMaster(sim::SimBus& bus) : mBus(bus) {
    std::lock_guard lock(mBus.mutex());
    mBus.attach(this);
  }
  ~OtherMaster() override {
    std::lock_guard lock(mBus.mutex());
    mBus.detach(this);
  }
  void receive(const CanMsg&) override {}
  // Builds the same eight bytes the master would send: 0x40 asks for an upload, then the index low
  // byte first, then the subindex. For node 9 and 0x2000/1 that is ID 0x609 with 40 00 20 01, so
  // the node's answer carries nothing that names the asker.
  void upload(uint8_t node, uint16_t index, uint8_t sub) {
    CanMsg m;
    m.Id = 0x600u + node;
    m.Len = 8;
    m.Data[0] = 0x40;
    m.Data[1] = uint8_t(index);
    m.Data[2] = uint8_t(index >> 8);
    m.Data[3] = sub;
    std::lock_guard lock(mBus.mutex());
    mBus.send(this, m);
  }

 private:
  sim::SimBus& mBus;
};

// A node whose object 0x2000/1 answers each upload with the next number, so that a test sees which
// request an answer belongs to.
class BusExchangeTest : public SimBusFixture {
 protected:
  void SetUp() override {
    openBus(QStringLiteral("7=FOREIGN"));
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    mNode = std::make_unique<sim::SimCanOpenNode>(sim::Simulation::instance().bus(), 9);
    // The counter is raised before it is returned, so the first upload answers 1 and the 0 given
    // to define is not what a read sees.
    mNode->define(0x2000, 1, 0, 4).onRead = [this] { return ++mUploads; };
    mMaster.mNodeID = 9;
    mMaster.mTimeout = 100;
  }
  void TearDown() override {
    {
      // The inner block releases the mutex before the base class tears down, so the simulation is
      // not torn down by a thread that still holds it.
      std::lock_guard lock(sim::Simulation::instance().bus().mutex());
      mNode.reset();
    }
    SimBusFixture::TearDown();
  }
  template <class F>
  void withNode(F f) {
    // The lock covers the whole of f, so several faults set in one call take effect together for
    // others that use the mutex.
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    f(*mNode);
  }
  uint8_t read(uint32_t& data) { return mMaster.RW_Object(atRead, 0x2000, 1, data, mErr, 0); }

  std::unique_ptr<sim::SimCanOpenNode> mNode;
  std::atomic<uint32_t> mUploads{0};
  tCANopenPEAK mMaster;
  uint32_t mErr = 0;
};

TEST_F(BusExchangeTest, LateAnswerAfterATimeOutIsNeverTakenForTheNextRequest) {
  withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = 300; });
  uint32_t data = 0;
  EXPECT_EQ(read(data), SDO_TIMEOUT);  // answer 1 comes two time-outs after the time-out
  // This changes the delay for the requests that follow. Answer 1 is still on its way, due 300 ms
  // after its request, which is 200 ms after the read gave up.
  withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = 0; });
  // The next request, with time to spare, is answered at once: the late answer to the first, which comes
  // while it waits, is not taken for it (however long the machine takes to deliver the late answer,
  // within the recognised span).
  mMaster.mTimeout = 1000;
  ASSERT_EQ(read(data), SDO_OK);
  EXPECT_EQ(data, 2u) << "the answer to the first request was taken";
  ASSERT_EQ(read(data), SDO_OK);
  EXPECT_EQ(data, 3u);
}

TEST_F(BusExchangeTest, EveryReadTimesOutWhileEveryAnswerIsLate) {
  // Each answer comes 50 ms after its read gave up, in the middle of the next read: with reads
  // starting at 0, 100 and 200 ms, answers 1 and 2 arrive at about 150 and 250 ms. Taking either
  // one would turn a time-out into SDO_OK.
  withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = 150; });
  mMaster.mTimeout = 100;
  uint32_t data = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(data), SDO_TIMEOUT) << "read " << i << " took a late answer";
}

TEST_F(BusExchangeTest, AnswerAskedForByAnotherMasterIsNotTaken) {
  OtherMaster other(sim::Simulation::instance().bus());
  withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = 40; });
  other.upload(9, 0x2000, 1);  // answered with 1, 40 ms from now
  uint32_t data = 0;
  ASSERT_EQ(read(data), SDO_OK);
  // The other master's request was served first and got 1, so the master's own request got 2. Both
  // answers have the same ID, index and subindex.
  EXPECT_EQ(data, 2u);

  // Answers to another master that arrive between two exchanges are dropped, not kept for later.
  withNode([](sim::SimCanOpenNode& n) { n.faults().lateMs = 0; });
  other.upload(9, 0x2000, 1);
  other.upload(9, 0x2000, 1);
  // Gives answers 3 and 4 time to arrive while nobody waits, so the next read must come back with
  // 5.
  QThread::msleep(30);
  ASSERT_EQ(read(data), SDO_OK);
  EXPECT_EQ(data, 5u);
}

TEST_F(BusExchangeTest, WaitsEndAtTheirDeadlineUnderBabbleNoiseAndForeignAnswers) {
  withNode([](sim::SimCanOpenNode& n) {
    n.faults().noise = true;
    n.faults().foreignNode = 7;
  });
  uint32_t data = 0;
  EXPECT_EQ(read(data), SDO_OK) << "noise and foreign copies are not the answer";
  EXPECT_EQ(data, 1u);
  withNode([](sim::SimCanOpenNode& n) {
    // Clears noise and foreign copies first, so that the second read meets the babble alone, with
    // no answer to find.
    n.faults() = {};
    n.faults().babble = true;
    n.faults().silent = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read(data), SDO_TIMEOUT);
  // The time-out is 100 ms. The wide bound leaves room for a slow machine and catches a wait that
  // each babbled frame would prolong.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(BusExchangeTest, TheBusIsReadWhileNoExchangeWaits) {
  const uint64_t before = tCanBus::process().framesRead();
  withNode([](sim::SimCanOpenNode& n) { n.faults().babble = true; });
  // Ends the loop if the count stands still, so that a bus nobody reads fails the check below and
  // does not hang the test.
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (tCanBus::process().framesRead() < before + 1000 && std::chrono::steady_clock::now() < until)
    QThread::msleep(5);
  withNode([](sim::SimCanOpenNode& n) { n.faults().babble = false; });
  EXPECT_GE(tCanBus::process().framesRead(), before + 1000);
  uint32_t data = 0;
  EXPECT_EQ(read(data), SDO_OK) << "a babble read meanwhile does not stand in for the answer";
  EXPECT_EQ(data, 1u);
}

TEST_F(BusExchangeTest, ACancelledJobSendsNothingMoreAndItsWaitEndsAtOnce) {
  // Held by pointer because it is created in one locked block and deleted in another, after its
  // frames were counted.
  FrameRecorder* rec;
  {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    rec = new FrameRecorder(sim::Simulation::instance().bus());
  }
  tCancelToken token;
  std::atomic<uint8_t> first{255}, second{255};
  std::atomic<uint32_t> firstErr{0};
  withNode([](sim::SimCanOpenNode& n) { n.faults().silent = true; });
  // Far longer than the one second allowed below, so a job that ends in time was ended by the
  // cancel and not by its time-out.
  mMaster.mTimeout = 5000;
  std::thread job([&] {
    tCancelToken::Scope scope(&token);
    uint32_t data = 0, err = 0;
    first = mMaster.RW_Object(atRead, 0x2000, 1, data, err, 0);
    firstErr = err;
    second = mMaster.RW_Object(atRead, 0x2000, 1, data, err, 0);
  });
  // Lets the first request go out before the cancel. Without this pause the job could be cancelled
  // before it sent anything, and the count of one request would not hold.
  QThread::msleep(50);
  const auto cancelled = std::chrono::steady_clock::now();
  token.cancel();
  job.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
  EXPECT_EQ(first.load(), SDO_DRIVER_ERROR);
  EXPECT_EQ(firstErr.load(), CAN_ERR_CANCELLED);
  EXPECT_EQ(second.load(), SDO_DRIVER_ERROR);
  std::lock_guard lock(sim::Simulation::instance().bus().mutex());
  int requests = 0;
  for (const CanMsg& m : rec->frames) requests += m.Id == 0x609;
  EXPECT_EQ(requests, 1) << "the cancelled job's second request left";
  delete rec;
}

}  // namespace
