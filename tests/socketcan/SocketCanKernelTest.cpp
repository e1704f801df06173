// The SocketCAN channel against a real kernel driver. The kernel test (scripts/socketcan-vm.sh) runs
// these in its guest, with SENDARO_KERNEL_CAN naming the program's interface (can0) and
// SENDARO_KERNEL_PEER the one the simulated transmitters are served on (can1); elsewhere they are
// skipped.
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>

#include "can/PcanDriver.h"
#include "can/SdoErrorText.h"
#include "can/tCANopenPEAK.h"

namespace {

using Clock = std::chrono::steady_clock;

class SocketCanKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    mInterface = qEnvironmentVariable("SENDARO_KERNEL_CAN");
    mPeer = qEnvironmentVariable("SENDARO_KERNEL_PEER");
    if (mInterface.isEmpty() || mPeer.isEmpty()) GTEST_SKIP() << "runs in the kernel test's guest only";
    PcanDriver::process().setChannel(QStringLiteral("socketcan:") + mInterface);
    ASSERT_EQ(mAdapter.Init(3, 0, 0, 0), 0u) << PcanDriver::process().lastErrorText().toStdString();
    mMaster.mNodeID = 2;  // the TX-A: node 1 went through the firmware update before
    mMaster.mTimeout = 2000;
  }
  void TearDown() override {
    if (mInterface.isEmpty()) return;
    link(mInterface, true);
    link(mPeer, true);
    mAdapter.Close();
  }
  static void link(const QString& name, bool up) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), name,
                                                       up ? QStringLiteral("up") : QStringLiteral("down")}),
              0);
  }
  // Reads the device type of the node; the time it took in elapsed.
  uint8_t read(uint32_t& err, std::chrono::milliseconds& elapsed) {
    const auto start = Clock::now();
    uint32_t data = 0;
    const uint8_t rc = mMaster.RW_Object(atRead, 0x1000, 0, data, err, 0);
    elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return rc;
  }

  QString mInterface, mPeer;
  tCANopenPEAK mAdapter, mMaster;
};

TEST_F(SocketCanKernel, ABusThatGoesAwayEndsTheWaitAndTheChannelRecovers) {
  uint32_t err = 0;
  std::chrono::milliseconds elapsed{};
  ASSERT_EQ(read(err, elapsed), SDO_OK);

  // The other controller leaves the bus. On this emulated bus the kernel reports nothing to the sender
  // (no error frame, the controller stays error-active): the request goes out, no answer comes, and
  // the wait ends at the time-out.
  link(mPeer, false);
  EXPECT_EQ(read(err, elapsed), SDO_TIMEOUT);
  EXPECT_LT(elapsed.count(), 4000);
  // The controller takes a moment to rejoin the bus: a request in that moment may still go unanswered.
  link(mPeer, true);
  uint8_t rc = SDO_TIMEOUT;
  for (int i = 0; i < 5 && rc != SDO_OK; ++i) rc = read(err, elapsed);
  EXPECT_EQ(rc, SDO_OK) << "the served transmitters did not come back";

  // The program's own interface goes down: the kernel refuses the request at once ("Network is
  // down"); the program says so in its words and what to run, without waiting for an answer.
  link(mInterface, false);
  EXPECT_EQ(read(err, elapsed), SDO_DRIVER_ERROR);
  EXPECT_EQ(err, CAN_ERR_BUSOFF);
  EXPECT_LT(elapsed.count(), 1000);  // half the time-out: no wait for an answer
  const QString text = DriverFailureText(err);
  EXPECT_TRUE(text.contains(QStringLiteral("The CAN interface %1 is down").arg(mInterface)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("sudo ip link set %1 up").arg(mInterface))) << text.toStdString();
  EXPECT_EQ(mAdapter.Status(), CAN_ERR_BUSOFF);

  // Back up: the same open channel carries the next exchange, and the refusal's words are gone.
  link(mInterface, true);
  EXPECT_EQ(read(err, elapsed), SDO_OK);
  EXPECT_EQ(mAdapter.Status(), CAN_ERR_OK);
  EXPECT_EQ(DriverFailureText(CAN_ERR_BUSOFF), tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSOFF));
}

}  // namespace
