// The simulated bus as a master sees it: frames leave in time order, and a client's SDO abort is
// never answered.

#include <gtest/gtest.h>

#include "SimBusFixture.h"
#include "sim/SimBus.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"

namespace {

CanMsg Frame(uint32_t id, uint8_t first = 0) {
  CanMsg m;
  m.Id = id;
  m.Len = 8;
  m.Data[0] = first;
  return m;
}

TEST(SimBusDelivery, ADelayedFrameThatIsDueLeavesBeforeANewerOne) {
  sim::SimBus bus;
  FrameRecorder recorder(bus);
  bus.sendDelayed(nullptr, Frame(0x583), std::chrono::microseconds(1));
  const auto due = bus.nextDue();
  ASSERT_TRUE(due.has_value());
  while (sim::SimBus::clock::now() < *due) {
  }
  bus.send(nullptr, Frame(0x584));
  ASSERT_EQ(recorder.frames.size(), 2u);
  EXPECT_EQ(recorder.frames[0].Id, 0x583u);
  EXPECT_EQ(recorder.frames[1].Id, 0x584u);

  // A frame not yet due keeps waiting for its time.
  bus.sendDelayed(nullptr, Frame(0x585), std::chrono::hours(1));
  bus.send(nullptr, Frame(0x586));
  ASSERT_EQ(recorder.frames.size(), 3u);
  EXPECT_EQ(recorder.frames[2].Id, 0x586u);
}

TEST(SimBusDelivery, AClientAbortGetsNoAnswer) {
  for (const QString& options : {QString(), QStringLiteral(",abort=0x08000000"), QStringLiteral(",noise")}) {
    sim::SimBus bus;
    const auto specs = sim::ParseDevices(QStringLiteral("5=TXB") + options);
    const auto node = sim::CreateSimDevice(bus, specs.first());
    FrameRecorder recorder(bus);
    // Abort of a transfer on an object that exists and on one that does not.
    for (uint16_t index : {uint16_t(0x1018), uint16_t(0x5555)}) {
      CanMsg abort = Frame(0x605, 0x80);
      abort.Data[1] = index & 0xFF;
      abort.Data[2] = index >> 8;
      abort.Data[3] = 1;
      abort.Data[4] = 0x00;  // 0x05040000: SDO protocol timed out
      abort.Data[6] = 0x04;
      abort.Data[7] = 0x05;
      bus.send(nullptr, abort);
    }
    bus.pump();
    // Everything node 5 sent: its answers, and the noise around them.
    auto fromNode = [&] {
      int n = 0;
      for (const CanMsg& m : recorder.frames) n += m.Id == 0x585 ? 1 : 0;
      return n;
    };
    EXPECT_EQ(fromNode(), 0) << options.toStdString();
    // The node still answers the next request.
    CanMsg upload = Frame(0x605, 0x40);
    upload.Data[1] = 0x18;
    upload.Data[2] = 0x10;
    upload.Data[3] = 1;
    bus.send(nullptr, upload);
    bus.pump();
    EXPECT_GE(fromNode(), 1) << options.toStdString();
  }
}

}  // namespace
