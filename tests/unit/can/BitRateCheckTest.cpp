// The check of the running bit rate after a SocketCAN interface was opened.

#include <gtest/gtest.h>

#include "drivers/BitRateCheck.h"

namespace {

TEST(BitRateCheck, TheInterfaceMustRunAtTheChosenRate) {
  const QString fix = QStringLiteral(
      "sudo ip link set can0 down && sudo ip link set can0 type can bitrate 250000 && sudo ip link set can0 "
      "up");
  const struct {
    uint32_t running;
    bool rateSet;
    QString expected;  // empty: the interface may be used
  } cases[] = {
      {250000, true, {}},
      {250000, false, {}},
      // The plugin said it connected, but the interface runs at another rate (it was up already, or the
      // program may not configure it): fail and say what to run.
      {125000, true,
       "The bit rate of can0 cannot be set to 250000 bit/s (it runs at 125000 bit/s). Run: " + fix},
      {500000, false,
       "The bit rate of can0 cannot be set to 250000 bit/s (it runs at 500000 bit/s). Run: " + fix},
      // No bit timing to read (a virtual interface): trust a rate the plugin took, not one it refused.
      {0, true, {}},
      {0, false,
       "The bit rate of can0 cannot be set to 250000 bit/s (it runs at an unknown rate). Run: " + fix},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BitRateCheck::Mismatch(QStringLiteral("can0"), 250000, c.running, c.rateSet), c.expected)
        << c.running << " " << c.rateSet;
}

}  // namespace
