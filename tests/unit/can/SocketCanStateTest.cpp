// What the kernel reports of a SocketCAN interface, turned into the driver status and the user's words.

#include <gtest/gtest.h>

#include "drivers/SocketCanState.h"

namespace {

using State = SocketCanLink::State;

SocketCanLink Link(bool found, bool up, uint32_t bitRate, State state) {
  SocketCanLink l;
  l.found = found;
  l.up = up;
  l.bitRate = bitRate;
  l.state = state;
  return l;
}

TEST(SocketCanState, StatusAndTextFollowTheKernelsReport) {
  const struct {
    SocketCanLink link;
    uint32_t status;
    const char* text;  // a part of the text; empty: no text, nothing is wrong
  } cases[] = {
      {Link(true, true, 250000, State::ErrorActive), CAN_ERR_OK, ""},
      {Link(true, true, 0, State::Unknown), CAN_ERR_OK, ""},  // a virtual interface
      {Link(true, true, 250000, State::ErrorWarning), CAN_ERR_BUSLIGHT,
       "can0 is at the error warning level: no other node acknowledges its frames. Is the bus connected and "
       "terminated, and is another node on it at 250000 bit/s?"},
      {Link(true, true, 250000, State::ErrorPassive), CAN_ERR_BUSHEAVY, "can0 is error-passive: "},
      {Link(true, true, 250000, State::BusOff), CAN_ERR_BUSOFF,
       "After the fix, run: sudo ip link set can0 type can restart"},
      // Down at the wanted rate, or a virtual interface: up is all it needs.
      {Link(true, false, 250000, State::Stopped), CAN_ERR_BUSOFF,
       "The CAN interface can0 is down: no frame goes out or comes in. Run: sudo ip link set can0 up"},
      {Link(true, false, 0, State::Unknown), CAN_ERR_BUSOFF, "Run: sudo ip link set can0 up"},
      {Link(true, true, 250000, State::Stopped), CAN_ERR_BUSOFF, "Run: sudo ip link set can0 up"},
      // Down at another rate, or gone: the rate is set before it goes up.
      {Link(true, false, 500000, State::Stopped), CAN_ERR_BUSOFF,
       "Run: sudo ip link set can0 type can bitrate 250000 && sudo ip link set can0 up"},
      {Link(false, false, 0, State::Unknown), CAN_ERR_BUSOFF,
       "The CAN interface can0 is gone: the adapter was unplugged. Plug it in, then run: sudo ip link set "
       "can0 "
       "type can bitrate 250000 && sudo ip link set can0 up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SocketCanState::StatusCode(c.link), c.status);
    const QString text = SocketCanState::Text(QStringLiteral("can0"), c.link, 250000);
    if (*c.text == 0)
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    else
      EXPECT_TRUE(text.contains(QLatin1String(c.text))) << text.toStdString();
  }
}

}  // namespace
