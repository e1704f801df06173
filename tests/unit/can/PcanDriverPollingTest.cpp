// Waiting through a driver library without a timed read: the driver polls, but sparingly.

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "SimBusFixture.h"

namespace {

// Counts how often a reader looks at the simulated bus (every read of the master's port does).
class ReadCounter : public sim::SimEndpoint {
 public:
  explicit ReadCounter(sim::SimBus& bus) : mBus(bus) { mBus.attach(this); }
  ~ReadCounter() override { mBus.detach(this); }
  void receive(const CanMsg&) override {}
  void poll() override { ++reads; }
  std::atomic<int> reads{0};

 private:
  sim::SimBus& mBus;
};

class PcanDriverPolling : public SimBusFixture {
 protected:
  void TearDown() override {
    PcanDriver::process().setUseTimedRead(true);
    SimBusFixture::TearDown();
  }
};

TEST_F(PcanDriverPolling, AWaitWithoutTimedReadPollsSparingly) {
  openBus(QStringLiteral("1=TXB"));
  PcanDriver& driver = PcanDriver::process();
  driver.setUseTimedRead(false);
  // The bus thread reads an idle bus all the time: pauses growing to 4 ms, about fifty looks in
  // 200 ms, not one every 200 microseconds.
  QThread::msleep(50);
  ReadCounter counter(sim::Simulation::instance().bus());
  QThread::msleep(200);
  const int reads = counter.reads;
  EXPECT_LE(reads, 100);
  EXPECT_GE(reads, 2);

  // A frame that is there is taken at once.
  mAdapter.mNodeID = 1;
  uint32_t data = 0, err = 0;
  EXPECT_EQ(mAdapter.RW_Object(atRead, 0x1018, 1, data, err, 0), SDO_OK);
}

}  // namespace
