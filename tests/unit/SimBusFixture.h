#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SimAccess.h"
#include "can/PcanDriver.h"
#include "can/tCANopenPEAK.h"
#include "sim/Simulation.h"

// Records every frame on the simulated bus (it hears all bit rates). While a channel is open the bus
// thread appends to frames: look at them through seen() or inside OnSim.
class FrameRecorder : public sim::SimEndpoint {
 public:
  explicit FrameRecorder(sim::SimBus& bus) : mBus(bus) { mBus.attach(this); }
  ~FrameRecorder() override { mBus.detach(this); }
  void receive(const CanMsg& msg) override { frames.push_back(msg); }
  // The frames so far, taken under the bus's lock.
  std::vector<CanMsg> seen() const {
    std::lock_guard lock(mBus.mutex());
    return frames;
  }
  std::vector<CanMsg> frames;

 private:
  sim::SimBus& mBus;
};

// Opens the process's driver library on the simulated bus with the given devices, and closes it
// after the test. The simulation can be reached directly for fault injection.
class SimBusFixture : public ::testing::Test {
 protected:
  void openBus(const QString& devices, uint8_t bitRateIndex = 3) {
    sim::Simulation::instance().clear();
    PcanDriver::process().setChannel(QStringLiteral("sim:") + devices);
    ASSERT_EQ(mAdapter.Init(bitRateIndex, 0, 0, 0), 0u)
        << PcanDriver::process().lastErrorText().toStdString();
    // The tests read the adapter's frames (PDOs, heartbeats, answers to raw requests) from now on.
    mListening = mAdapter.Listen({}, true);
  }
  void TearDown() override {
    mListening.reset();
    if (PcanDriver::process().isLoaded()) mAdapter.Close();
    sim::Simulation::instance().clear();
  }
  sim::SimCanOpenNode* node(uint8_t id) { return sim::Simulation::instance().node(id); }

  tCANopenPEAK mAdapter;
  std::unique_ptr<tCANopenPEAK::ListenScope> mListening;
};
