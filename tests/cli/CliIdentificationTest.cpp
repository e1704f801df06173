// Commands that connect fail with the reason when the node's identification could not be read: a node
// that refuses every read is no device of any type, and nothing is written to it.

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "can/SdoErrorText.h"
#include "can/tCANopenPEAK.h"
#include "common/TResourceHandler.h"

namespace {

TEST(CliIdentification, AFailedIdentificationFailsEveryCommandThatConnects) {
  const QString bus = QStringLiteral("sim:3=TXB;12=TXB,abort=0x08000000;13=TXB,silent");
  ResourceHandler.mLanguageId = 1;
  const struct {
    const char* node;
    QString err;
  } nodes[] = {
      {"12", SdoErrorText(SDO_ABORT, 0x08000000, 0, 12)},
      {"13", ResourceHandler.getResourceString(140) + QStringLiteral("13")},
  };
  const QStringList commands[] = {{"info"}, {"pressure"}, {"config", "--node-id", "1"}, {"pdo"}};
  for (const auto& n : nodes) {
    for (const QStringList& command : commands) {
      SCOPED_TRACE(n.node + (' ' + command.join(' ')).toStdString());
      const CliRun r = RunCli(
          QStringList{"--timeout", "50", "--lang", "en", "--channel", bus, "--node", n.node} + command);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
      EXPECT_EQ(r.err.trimmed(), n.err.trimmed());
    }
  }
}

}  // namespace
