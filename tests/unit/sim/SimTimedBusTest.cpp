// The timed simulated bus: each frame holds the bus for its bit time, frames queue behind one
// another, an answer follows its request. Measured on the simulator's own clock, set by the test.
#include <gtest/gtest.h>

#include "SimBusFixture.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"
#include "sim/SimFrameTiming.h"
#include "sim/SimPort.h"

namespace {

using namespace std::chrono;
using Clock = sim::SimBus::clock;

CanMsg Frame(uint32_t id, uint8_t len, uint8_t type = 0, uint8_t fill = 0) {
  CanMsg m;
  m.Id = id;
  m.Len = len;
  m.MsgType = type;
  for (auto& b : m.Data) b = fill;
  return m;
}

// A sender and a recorder on a bus whose clock the test moves.
class TimedBus : public ::testing::Test {
 protected:
  void SetUp() override {
    mBus.timing().setEnabled(true);
    mBus.timing().setClock([this] { return mNow; });
    mSender.setBitRate(mRate);
  }
  void advanceTo(Clock::time_point t) {
    mNow = t;
    mBus.pump();
  }

  const uint32_t mRate = 125000;
  Clock::time_point mNow = Clock::time_point(seconds(1000));
  sim::SimBus mBus;
  sim::SimPort mSender{mBus};
  FrameRecorder mRecorder{mBus};
};

}  // namespace

TEST(SimFrameTiming, BitsWithStuffing) {
  // 34 dominant bits from start of frame to CRC (the CRC of zeros is zero): a stuff bit after every
  // five, six in all; 13 bits of delimiters, end of frame and intermission follow.
  EXPECT_EQ(sim::FrameBits(Frame(0x000, 0)), 34u + 6u + 13u);
  // An eight-byte standard frame needs 111 bits without stuffing, at most 24 stuff bits more.
  for (const CanMsg& m : {Frame(0x181, 8), Frame(0x605, 8, 0, 0x55), Frame(0x7FF, 8, 0, 0xFF)}) {
    EXPECT_GE(sim::FrameBits(m), 111u);
    EXPECT_LE(sim::FrameBits(m), 111u + 24u);
  }
  // A remote frame carries no data, whatever its length code; an extended identifier adds 20 bits.
  EXPECT_LT(sim::FrameBits(Frame(0x181, 8, MSGTYPE_RTR)), sim::FrameBits(Frame(0x181, 8)) - 60);
  EXPECT_GE(sim::FrameBits(Frame(0x10000005, 8, MSGTYPE_EXTENDED)), 131u);
  // Durations at the bit rate: 53 bits at 125 kbit/s are 424 us.
  EXPECT_EQ(sim::FrameDuration(Frame(0x000, 0), 125000), microseconds(424));
  EXPECT_EQ(sim::FrameDuration(Frame(0x000, 0), 1000000), microseconds(53));
}

TEST_F(TimedBus, EachFrameHoldsTheBusForItsBitTimeAndTheNextQueuesBehind) {
  const CanMsg frames[] = {Frame(0x000, 0), Frame(0x181, 8), Frame(0x10000005, 8, MSGTYPE_EXTENDED, 0xA5)};
  const Clock::time_point start = mNow;
  for (CanMsg m : frames) ASSERT_EQ(mSender.write(m), CAN_ERR_OK);
  EXPECT_TRUE(mRecorder.frames.empty()) << "nothing arrives before its last bit";

  Clock::time_point end = start;
  for (size_t i = 0; i < std::size(frames); ++i) {
    end += duration_cast<Clock::duration>(sim::FrameDuration(frames[i], mRate));
    ASSERT_EQ(mBus.nextDue(), end) << i;
    advanceTo(end - nanoseconds(1));
    EXPECT_EQ(mRecorder.frames.size(), i) << "frame " << i << " still on the bus";
    advanceTo(end);
    ASSERT_EQ(mRecorder.frames.size(), i + 1);
    EXPECT_EQ(mRecorder.frames.back().Id, frames[i].Id);
  }
  EXPECT_EQ(mBus.timing().busyTime(), duration_cast<nanoseconds>(end - start));
  EXPECT_EQ(mBus.timing().frames(), 3u);

  // A frame sent on an idle bus starts at once.
  advanceTo(end + milliseconds(5));
  mSender.write(frames[0]);
  EXPECT_EQ(mBus.nextDue(), mNow + duration_cast<Clock::duration>(sim::FrameDuration(frames[0], mRate)));
}

TEST_F(TimedBus, AnswerFollowsItsRequestOnTheBus) {
  const auto entries = sim::ParseDevices(QStringLiteral("7=FOREIGN,bitrate=4"));
  auto node = sim::CreateSimDevice(mBus, entries.first());
  const CanMsg request = [] {
    CanMsg m = Frame(0x607, 8);
    m.Data[0] = 0x40;
    m.Data[1] = 0x18;
    m.Data[2] = 0x10;
    m.Data[3] = 0x01;
    return m;
  }();
  const Clock::time_point start = mNow;
  mSender.write(request);
  const auto requestEnd = start + duration_cast<Clock::duration>(sim::FrameDuration(request, mRate));
  // The pump happens late: the answer is still timed from the end of the request.
  advanceTo(requestEnd + microseconds(100));
  CanMsg answer;
  EXPECT_EQ(mSender.read(answer), CAN_ERR_QRCVEMPTY);
  ASSERT_TRUE(mBus.nextDue().has_value());
  const auto answerTime = *mBus.nextDue() - requestEnd;
  advanceTo(*mBus.nextDue());
  ASSERT_EQ(mSender.read(answer), CAN_ERR_OK);
  EXPECT_EQ(answer.Id, 0x587u);
  EXPECT_EQ(answerTime, duration_cast<Clock::duration>(sim::FrameDuration(answer, mRate)));
}

TEST_F(TimedBus, BabblingNodeKeepsOneFrameOnTheBus) {
  const auto entries = sim::ParseDevices(QStringLiteral("8=FOREIGN,bitrate=4,babble"));
  auto node = sim::CreateSimDevice(mBus, entries.first());
  for (int i = 0; i < 50; ++i) mBus.pump();
  EXPECT_EQ(mBus.timing().frames(), 1u) << "polled often, the node waits for its frame to leave";
  // Over one simulated second the bus carries as many frames as fit.
  const auto until = mNow + seconds(1);
  while (mBus.nextDue() && *mBus.nextDue() <= until) advanceTo(*mBus.nextDue());
  const double perSecond = double(mRecorder.frames.size());
  const double fit = 1e9 / double(sim::FrameDuration(Frame(0x181, 8), mRate).count());
  EXPECT_NEAR(perSecond, fit, 1.0);
}

TEST_F(TimedBus, LowestIdentifierWinsTheBusWhenItFallsFree) {
  sim::SimPort other(mBus);
  other.setBitRate(mRate);
  const CanMsg first = Frame(0x700, 8), high = Frame(0x605, 8), low = Frame(0x585, 8);
  mSender.write(first);  // takes the idle bus
  mNow += microseconds(1);
  mSender.write(high);  // both wait behind it
  other.write(low);
  while (mBus.nextDue()) advanceTo(*mBus.nextDue());
  ASSERT_EQ(mRecorder.frames.size(), 3u);
  EXPECT_EQ(mRecorder.frames[0].Id, 0x700u);
  EXPECT_EQ(mRecorder.frames[1].Id, 0x585u);
  EXPECT_EQ(mRecorder.frames[2].Id, 0x605u);
}
