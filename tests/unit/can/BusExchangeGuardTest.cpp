// One exchange at a time: a timer tick that falls inside a slow exchange does not go onto the bus.
#include <gtest/gtest.h>

#include <QTimer>

#include "CliTestSupport.h"
#include "SimBusFixture.h"
#include "can/tBusExchange.h"
#include "sim/SimCanOpenNode.h"

namespace {

// Runs a "tick" the first time the bus is looked at after the master's request to node 9 went out,
// that is inside the master's wait for the (late) answer.
class TickInsideWait : public sim::SimEndpoint {
 public:
  TickInsideWait(sim::SimBus& bus, std::function<void()> tick) : mBus(bus), mTick(std::move(tick)) {
    mBus.attach(this);
  }
  ~TickInsideWait() override { mBus.detach(this); }
  void receive(const CanMsg& msg) override {
    if (msg.Id == 0x609) ++requests;
  }
  void poll() override {
    if (requests > 0 && !mTicked) {
      mTicked = true;
      mTick();
    }
  }
  int requests = 0;

 private:
  sim::SimBus& mBus;
  std::function<void()> mTick;
  bool mTicked = false;
};

class BusExchangeGuardTest : public SimBusFixture {
 protected:
  void SetUp() override {
    openBus(QStringLiteral("7=FOREIGN"));
    mNode = std::make_unique<sim::SimCanOpenNode>(sim::Simulation::instance().bus(), 9);
    mNode->define(0x2000, 1, 0x11, 1);
    mNode->define(0x2000, 2, 0x22, 1);
    mNode->faults().lateMs = 40;
    mOuter.mNodeID = mTick.mNodeID = 9;
    mOuter.mTimeout = mTick.mTimeout = 500;
  }
  void TearDown() override {
    mNode.reset();
    SimBusFixture::TearDown();
  }

  std::unique_ptr<sim::SimCanOpenNode> mNode;
  tCANopenPEAK mOuter, mTick;
};

TEST_F(BusExchangeGuardTest, TickInsideASlowExchangeStaysOffTheBus) {
  bool busyInTick = false;
  uint8_t tickResult = 0xEE;
  uint32_t tickData = 0, tickErr = 0;
  bool tickWaitFound = true;
  TickInsideWait hook(sim::Simulation::instance().bus(), [&] {
    busyInTick = tCANopenPEAK::BusBusy();
    tickResult = mTick.RW_Object(atRead, 0x2000, 2, tickData, tickErr, 0);
    CanMsg m;
    tickWaitFound = mTick.WaitForFrame([](const CanMsg&) { return true; }, 100, m);
  });
  uint32_t data = 0, err = 0;
  ASSERT_EQ(mOuter.RW_Object(atRead, 0x2000, 1, data, err, 0), SDO_OK);
  EXPECT_EQ(data, 0x11u) << "the slow exchange keeps its own answer";
  EXPECT_TRUE(busyInTick);
  EXPECT_EQ(tickResult, SDO_DRIVER_ERROR);
  EXPECT_EQ(tickErr, CAN_ERR_EXCHANGE_RUNNING);
  EXPECT_FALSE(tickWaitFound) << "a wait inside another exchange reads none of its frames";
  EXPECT_EQ(hook.requests, 1) << "only the slow exchange's request went onto the bus";
  EXPECT_FALSE(tCANopenPEAK::DecodePEAKError(CAN_ERR_EXCHANGE_RUNNING).isEmpty());

  // Afterwards the bus is free again.
  EXPECT_FALSE(tCANopenPEAK::BusBusy());
  EXPECT_EQ(mTick.RW_Object(atRead, 0x2000, 2, tickData, tickErr, 0), SDO_OK);
  EXPECT_EQ(tickData, 0x22u);
}

TEST_F(BusExchangeGuardTest, AHoldMakesTicksSkipWhileTheOperationsOwnExchangesRun) {
  uint32_t data = 0, err = 0;
  {
    tBusHold hold;
    EXPECT_TRUE(tCANopenPEAK::BusBusy());
    EXPECT_EQ(mOuter.RW_Object(atRead, 0x2000, 1, data, err, 0), SDO_OK);
    {
      tBusHold nested;
      EXPECT_TRUE(tCANopenPEAK::BusBusy());
    }
    EXPECT_TRUE(tCANopenPEAK::BusBusy());
  }
  EXPECT_FALSE(tCANopenPEAK::BusBusy());
}

// The same on Qt's virtual bus, where the wait runs the event loop and a real timer fires inside it:
// the simulated node (answering 300 ms late) is served by another process.
TEST(BusExchangeGuardVirtualBus, TimerTickInsideASlowExchange) {
  ServedBus server(QStringLiteral("5=TXB,late=300"));
  ASSERT_TRUE(server.ready) << server.log.toStdString();
  const QString& channel = server.channel;

  sim::Simulation::instance().clear();
  PcanDriver::process().setChannel(channel);
  tCANopenPEAK adapter;
  ASSERT_EQ(adapter.Init(3, 0, 0, 0), 0u) << PcanDriver::process().lastErrorText().toStdString();
  tCANopenPEAK outer, tick;
  outer.mNodeID = tick.mNodeID = 5;
  outer.mTimeout = tick.mTimeout = 2000;

  int ticks = 0;
  uint8_t tickResult = 0xEE;
  uint32_t tickData = 0, tickErr = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (tCANopenPEAK::BusBusy()) ++ticks;  // a tick that finds the bus busy
    tickResult = tick.RW_Object(atRead, 0x1018, 2, tickData, tickErr, 0);
  });
  timer.start();
  uint32_t data = 0, err = 0;
  const uint8_t rc = outer.RW_Object(atRead, 0x1018, 1, data, err, 0);
  timer.stop();
  EXPECT_EQ(rc, SDO_OK);
  EXPECT_EQ(data, 0x2E5u) << "the vendor ID, not the product code a tick asked for";
  EXPECT_GE(ticks, 2) << "the timer fired inside the wait";
  EXPECT_EQ(tickResult, SDO_DRIVER_ERROR);
  EXPECT_EQ(tickErr, CAN_ERR_EXCHANGE_RUNNING);
  adapter.Close();
}

}  // namespace
