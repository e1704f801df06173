/*
 * Runs the sdo commands as a user would and checks exit status, stdout and stderr against
 * simulated devices. Most tests start a run with its own simulated bus, while the last one shares
 * a served virtual bus between processes. Exit status 1 marks a command that failed on the bus or
 * channel, 2 a command line that was refused.
 */
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace {

// The only device is node 7, so node 9 in the tests below stands for an absent one.
const QString kForeign = QStringLiteral("sim:7=FOREIGN");

TEST(CliSdo, ReadPrintsTheFiveLines) {
  const CliRun r = RunCli({"--channel", kForeign, "--node", "7", "sdo", "read", "1018", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The index is typed as hex and the value comes back in several readings: hex 123 is 256 + 32 +
  // 3 = 291.
  EXPECT_EQ(r.out.split('\n').first(), "HEX:    00000123");
  EXPECT_TRUE(r.out.contains("UINT32: 291\nINT32 : 291\nDOUBLE: "));
}

TEST(CliSdo, FailuresInTheProgramsOwnWords) {
  // The texts are compared whole after trimming, so the two spaces in the German connection
  // message count. The first two cases get no answer, the last two get an abort from the device.
  const struct {
    QStringList args;
    QString err;
  } cases[] = {
      {{"--node", "9", "--lang", "en", "sdo", "read", "1018", "1"}, "Can't connect to node with ID 9 !"},
      {{"--node", "9", "--lang", "de", "sdo", "read", "1018", "1"}, "Keine Verbindung zu Knoten-Nr.  9 !"},
      {{"--node", "7", "--lang", "en", "sdo", "read", "2000", "0"}, "SDO-Abort: OBJECT_DOES_NOT_EXIST"},
      {{"--node", "7", "--lang", "de", "sdo", "write", "1018", "1", "5"},
       "SDO-Abbruch: ATTEMPT_TO_WRITE_A_READ_ONLY_OBJECT"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(QStringList{"--timeout", "30", "--channel", kForeign} + c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.err.trimmed(), c.err) << c.args.join(' ').toStdString();
  }
}

TEST(CliSdo, WriteWithAndWithoutLength) {
  // The store signature is accepted only as a size-indicated or plain download of "save".
  const CliRun r =
      RunCli({"--channel", kForeign, "--node", "7", "sdo", "write", "1010", "1", "$65766173", "--len", "4"});
  // $65766173 goes out low byte first as 73 61 76 65, which is "save" in ASCII.
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "00000000");
}

TEST(CliSdo, UsageErrorsExitWithTwo) {
  // Subindex 100 is refused because it is read as hex: 0x100 is 256, one more than a byte holds.
  // The last case writes to a read-only object, yet ends with 2 and not with the abort's 1, so the
  // length is checked before anything is written.
  for (const QStringList& args :
       {QStringList{"sdo"}, QStringList{"sdo", "read", "1018"}, QStringList{"sdo", "read", "XYZ", "1"},
        QStringList{"sdo", "read", "1018", "100"}, QStringList{"--node", "0", "sdo", "read", "1018", "1"},
        QStringList{"--lang", "fr", "nmt", "start"}, QStringList{"frobnicate"},
        QStringList{"sdo", "write", "1018", "1", "5", "--len", "5"}}) {
    const CliRun r = RunCli(QStringList{"--channel", kForeign} + args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("usage")) << args.join(' ').toStdString();
  }
}

TEST(CliSdo, BadChannelFailsWithTheInitText) {
  // An unknown channel kind counts as a failed start, not as a usage error, hence 1. The message
  // must name the kind so the user can tell what was wrong.
  const CliRun r = RunCli({"--lang", "en", "--channel", "nosuchkind:can0", "sdo", "read", "1018", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.startsWith("Initialization failed! ")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("nosuchkind")) << r.err.toStdString();
}

// The simulated devices served by one process on Qt's virtual bus answer another process.
TEST(CliSimServe, VirtualBusAcrossTwoProcesses) {
  // The bus object has to outlive both runs below, since they reach the devices through its
  // channel.
  ServedBus bus(QStringLiteral("7=FOREIGN"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  const QString& channel = bus.channel;

  const CliRun r = RunCli({"--channel", channel, "--node", "7", "sdo", "read", "1018", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("HEX:    00000123")) << r.out.toStdString();
  // Node 8 is not served, so a reachable bus alone must not make the read succeed.
  const CliRun absent =
      RunCli({"--channel", channel, "--node", "8", "--timeout", "50", "sdo", "read", "1018", "1"});
  EXPECT_EQ(absent.exitCode, 1);
}

}  // namespace
