// What CAN Init adds to its failure: how to set up a SocketCAN interface, and how to try the program
// without hardware, in the user's language.
#include <gtest/gtest.h>

#include "can/ChannelHint.h"
#include "common/TResourceHandler.h"

namespace {

struct HintCase {
  const char* channel;
  const char* detail;
  ChannelHint::ChosenIn chosenIn;
  const char* has;     // empty: nothing
  const char* hasNot;  // empty: no check
};

TEST(ChannelHintTest, SaysWhatToDoForTheChannelThatFailed) {
  const int saved = ResourceHandler.mLanguageId;
  ResourceHandler.mLanguageId = 1;
  using C = ChannelHint::ChosenIn;
  const HintCase cases[] = {
      {"socketcan:can3", "Address family not supported by protocol", C::Settings,
       "sudo ip link set can3 type can bitrate 125000 && sudo ip link set can3 up", ""},
      {"socketcan:can3", "", C::Settings, "ip -details link show can3", ""},
      {"socketcan:can3", "", C::Settings, "choose the channel \"sim\"", "--channel"},
      {"socketcan:can3", "", C::CommandLine, "--channel sim", "Settings"},
      // The driver found the fault and gave the commands already: nothing is added.
      {"socketcan:can3", "Run: sudo ip link set can3 up", C::Settings, "", ""},
      {"peakcan:usb0", "", C::Settings, "The channel \"peakcan:usb0\"", "ip link"},
      {"sim", "", C::Settings, "", ""},
      {"sim:1=TXB", "", C::CommandLine, "", ""},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " / " + c.detail);
    const QString hint = ChannelHint::InitFailed(QString::fromUtf8(c.channel), 125000,
                                                 QString::fromUtf8(c.detail), c.chosenIn);
    if (*c.has) {
      EXPECT_TRUE(hint.contains(QString::fromUtf8(c.has))) << hint.toStdString();
    } else {
      EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
    }
    if (*c.hasNot) {
      EXPECT_FALSE(hint.contains(QString::fromUtf8(c.hasNot))) << hint.toStdString();
    }
  }
  ResourceHandler.mLanguageId = 0;
  EXPECT_TRUE(ChannelHint::InitFailed(QStringLiteral("socketcan:can0"), 250000, {}, C::Settings)
                  .contains(QStringLiteral("Extras > Einstellungen")));
  ResourceHandler.mLanguageId = saved;
}

}  // namespace
