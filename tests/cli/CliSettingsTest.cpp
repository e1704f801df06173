// config, pdo and filter: communication, PDO and filter settings from the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"

namespace {

// Runs the sendaro-cli program as a process of its own and checks its pdo, filter and config
// commands by exit code, output and error text. Calls through RunCli start on a fresh built-in
// simulation, so nothing carries over from one to the next. Where a later command must see what an
// earlier one wrote, ServedBus keeps the simulated devices alive in a server process. In the cases
// here exit 1 goes with a refusal at the device, exit 2 with arguments that are turned down.
TEST(CliSettings, PdoAndFilterShowAndChange) {
  CliRun r = RunCli({"--lang", "en", "--node", "1", "pdo"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "Transmission type: Timer driven\nEvent timer: 1000 ms\nAuto-operational: no\n");

  r = RunCli({"--json", "--node", "2", "pdo", "--type", "sync:5", "--event-timer", "200"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject pdo = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(pdo.value("transmissionType").toInt(), 5);
  EXPECT_EQ(pdo.value("eventTimerMs").toInt(), 200);

  r = RunCli({"--json", "--node", "3", "filter", "--on", "--cutoff", "2.5"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject filter = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_TRUE(filter.value("on").toBool());
  EXPECT_EQ(filter.value("cutoffHz").toDouble(), 2.5);

  // Rows with exit 1 fix the exact message; rows with exit 2 leave err empty, so that only their
  // exit code is compared. The event timer 70000 does not fit into 16 bits (at most 65535), and 0
  // is no valid CANopen node ID (1 to 127).
  const struct {
    QStringList args;
    int exit;
    QString err;
  } refused[] = {
      {{"--node", "1", "filter"}, 1, "This instrument has no filter to set."},
      {{"--node", "4", "pdo"}, 1, "This instrument has no PDO settings."},
      {{"--node", "2", "pdo", "--type", "remote"},
       1,
       "This instrument does not send its PDO on request (RTR)."},
      {{"--node", "2", "filter", "--cutoff", "3"}, 2, {}},
      {{"--node", "2", "filter", "--on", "--off"}, 2, {}},
      {{"--node", "1", "pdo", "--type", "sometimes"}, 2, {}},
      {{"--node", "1", "pdo", "--event-timer", "70000"}, 2, {}},
      {{"--node", "1", "config", "--node-id", "0"}, 2, {}},
      {{"--node", "1", "config", "--bitrate", "8"}, 2, {}},
  };
  for (const auto& c : refused) {
    r = RunCli(QStringList{"--lang", "en"} + c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString();
    if (!c.err.isEmpty()) {
      EXPECT_EQ(r.err.trimmed(), c.err) << c.args.join(' ').toStdString();
    }
  }
}

// The node takes the new node ID at the reset that config sends: the next command finds it there.
TEST(CliSettings, ConfigNodeIdTakesEffectAtTheReset) {
  ServedBus bus(QStringLiteral("1=TXB;2=TXA;3=M7X"));
  ASSERT_TRUE(bus.ready);
  // The nodes move to 41, 42 and 43, so a new ID never meets one that is still in use on the
  // shared bus.
  for (int node : {1, 2, 3}) {
    SCOPED_TRACE(node);
    const QString to = QString::number(node + 40);
    CliRun r = bus.run({"--node", QString::number(node), "config", "--node-id", to});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Node-ID: " + to + "\nBitrate: 250 kbit/s\n");
    // Nobody may answer under the old ID any more; a device answering there would make info
    // succeed.
    EXPECT_EQ(bus.run({"--node", QString::number(node), "info"}).exitCode, 1);
    r = bus.run({"--node", to, "config"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Node-ID: " + to + "\nBitrate: 250 kbit/s\n");
  }
}

// Filter type alone is never written: a device whose cut-off frequency is not in the list is refused.
TEST(CliSettings, FilterWithoutAKnownCutoffIsRefusedBeforeAnyWrite) {
  ServedBus bus(QStringLiteral("2=TXA"));
  ASSERT_TRUE(bus.ready);
  // The value is the bit pattern of a 32-bit float: exponent 128 - 127 = 1 and mantissa 1.5 give
  // 1.5 * 2 = 3.0.
  ASSERT_EQ(bus.run({"--node", "2", "sdo", "write", "61A1", "1", "$40400000"}).exitCode, 0);  // 3.0 Hz
  CliRun r = bus.run({"--node", "2", "filter", "--on"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
      r.err.trimmed().endsWith("No cut-off frequency selected! Choose a cut-off frequency, then save."))
      << r.err.toStdString();
  // The exit code alone would not show a half-done change, so the filter type is read back from
  // the device.
  r = bus.run({"--node", "2", "sdo", "read", "61A0", "1"});
  EXPECT_TRUE(r.out.startsWith("HEX:    00000000")) << "nothing written: " << r.out.toStdString();
  // A cut-off given along with --on replaces the unlisted 3.0 Hz, and the same device accepts the
  // change.
  r = bus.run({"--node", "2", "filter", "--on", "--cutoff", "0.5"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "Filter: on\nCut off frequency: 0.5 Hz\n");
}

// A device that refuses: exit 1 with the program's text and the device's reason.
TEST(CliSettings, RefusedWriteExitsWithTheDevicesText) {
  QTemporaryDir home;
  const QString folder = home.filePath("Sendaro_CANopen/sendaro");
  QDir().mkpath(folder);
  QFile ini(folder + "/sendaro.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Access_Codes]\nConfigurationAccessCode=NOPE\n");
  // Closing flushes the buffered text to disk; the program started below must find the complete
  // file.
  ini.close();
  QProcess p;
  // setProcessEnvironment replaces the whole environment, so the copy keeps the inherited
  // variables and only the data folder changes.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", home.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
          {"--lang", "en", "--channel", "sim", "--node", "3", "config", "--node-id", "9"});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  // Only the beginning is fixed; the abort reason that follows may have any wording.
  EXPECT_TRUE(err.startsWith("Programming failed!\nSDO-Abort: ")) << err.toStdString();
}

}  // namespace
