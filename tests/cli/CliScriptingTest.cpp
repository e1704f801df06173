// What a script relies on: the channel chosen as in the desktop program, waiting for a node, many objects in
// one run, frame filters and the strict reading of the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"

namespace {

// Every non-empty line of text as a JSON object; a line that is none fails the test.
QList<QJsonObject> JsonLines(const QString& text) {
  QList<QJsonObject> objects;
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_TRUE(error.error == QJsonParseError::NoError && doc.isObject()) << line.toStdString();
    objects << doc.object();
  }
  return objects;
}

// A data folder of its own, with the desktop program's settings file naming channel (none when empty).
class SettingsHome {
 public:
  explicit SettingsHome(const QString& channel) {
    const QString folder = mHome.filePath("Sendaro_CANopen/sendaro");
    QDir().mkpath(folder);
    if (channel.isEmpty()) return;
    QFile ini(folder + "/sendaro.ini");
    if (ini.open(QIODevice::WriteOnly)) ini.write(("[PCAN_Settings]\nChannel=" + channel + "\n").toUtf8());
  }
  CliRun run(const QStringList& args) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), mHome.path());
    return RunCliAsGiven(QStringList{"--lang", "en", "--timeout", "100"} + args, 20000, {}, env);
  }

 private:
  QTemporaryDir mHome;
};

// --channel first, then the settings file's [PCAN_Settings] Channel, then socketcan:can0; the simulation
// only when asked for.
TEST(CliChannel, OptionThenSettingsFileThenDefault) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  const QString dead = QStringLiteral("nosuchkind:can7");  // a channel that never opens

  // The settings file's channel carries the work: the offset is written to the served bus.
  const SettingsHome served(bus.channel);
  CliRun r = served.run({"--node", "1", "offset", "0.1"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  r = bus.run({"--json", "--node", "1", "offset"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value("value").toDouble(), 0.1);

  const struct {
    const char* what;
    QString settings;  // the settings file's channel, none when empty
    QStringList args;
    int exit;
    QStringList said;  // parts of the failure: the channel and where it came from
  } cases[] = {
      {"the option beats the settings file", dead, {"--channel", bus.channel, "--node", "1", "info"}, 0, {}},
      {"the option that fails says so", {}, {"--channel", dead, "info"}, 1, {dead, "--channel"}},
      {"the settings file beats the default", dead, {"info"}, 1, {dead, "settings file", "PCAN_Settings"}},
      {"the default without a settings file",
       {},
       {"info"},
       1,
       {"socketcan:can0", "default", "--channel sim"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.said.contains("socketcan:can0") && QFile::exists("/sys/class/net/can0"))
      continue;  // a machine with a CAN interface opens the default
    r = SettingsHome(c.settings).run(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << r.err.toStdString();
    for (const QString& part : c.said) EXPECT_TRUE(r.err.contains(part)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("QSocketNotifier")) << r.err.toStdString();
  }
}

// A virtual bus the program cannot reach (Qt's plugin serves only IPv4's loopback itself, so nothing listens
// on IPv6's): the open fails with the channel and the socket's reason, and nothing of Qt's threads.
TEST(CliChannel, AnUnreachableVirtualBusSaysWhy) {
  const QString port = FreeVirtualChannel().section(u':', 3).section(u'/', 0, 0);
  const QString channels[] = {QStringLiteral("virtualcan:tcp://[::1]:%1/can0").arg(port),
                              QStringLiteral("virtualcan:tcp://localhost:%1/can0").arg(port)};
  for (const QString& channel : channels) {
    SCOPED_TRACE(channel.toStdString());
    const CliRun plain = RunCli({"--lang", "en", "--channel", channel, "info"});
    EXPECT_EQ(plain.exitCode, 1);
    const QString opening = QStringLiteral("Cannot open CAN interface %1: ").arg(channel);
    const qsizetype at = plain.err.indexOf(opening);
    ASSERT_GE(at, 0) << plain.err.toStdString();
    const QString reason = plain.err.mid(at + opening.size()).section(u'\n', 0, 0).trimmed();
    EXPECT_FALSE(reason.isEmpty()) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains("QSocketNotifier")) << plain.err.toStdString();

    const CliRun json = RunCli({"--json", "--lang", "en", "--channel", channel, "info"});
    EXPECT_EQ(json.exitCode, 1);
    const QList<QJsonObject> errors = JsonLines(json.err);
    ASSERT_EQ(errors.size(), 1) << json.err.toStdString();
    EXPECT_EQ(errors.first().value("resultCode").toInt(), 2);
    EXPECT_TRUE(errors.first().value("text").toString().contains(opening + reason)) << json.err.toStdString();
  }
}

// wait-node returns once the node answers: here a node that is silent (off) until the test boots it.
TEST(CliWaitNode, ReturnsWhenTheNodeBootsAndFailsAfterItsTime) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  ASSERT_EQ(bus.control("fault 1 silent"), "ok");

  CliRun r = bus.run({"--json", "--node", "1", "wait-node", "--timeout", "1"});
  EXPECT_EQ(r.exitCode, 1);
  const QList<QJsonObject> errors = JsonLines(r.err);
  ASSERT_EQ(errors.size(), 1) << r.err.toStdString();
  EXPECT_EQ(errors.first().value("resultCode").toInt(), 3);
  EXPECT_TRUE(
      errors.first().value("text").toString().startsWith("Node 1 did not answer its identity within 1 s"));

  QProcess waiting;
  waiting.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
                {"--lang", "en", "--timeout", "100", "--channel", bus.channel, "--node", "1", "wait-node",
                 "--timeout", "60"});
  ASSERT_TRUE(waiting.waitForStarted());
  // The node is off: the command keeps asking.
  EXPECT_FALSE(waiting.waitForFinished(1000));
  // Power on: the node boots and answers.
  EXPECT_EQ(bus.control("fault 1 none"), "ok");
  EXPECT_EQ(bus.control("power 1"), "ok");
  ASSERT_TRUE(waiting.waitForFinished(30000));
  EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(waiting.readAllStandardOutput()).trimmed(), "Node 1 answers");

  // After a reset of the node, as after a firmware update.
  ASSERT_EQ(bus.run({"--node", "1", "nmt", "reset"}).exitCode, 0);
  r = bus.run({"--node", "1", "wait-node", "--timeout", "20"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// sdo read and write with many objects: one result each, in order; a failure is reported and the others
// still run.
TEST(CliSdoMany, OneResultPerObjectInOrder) {
  const QString foreign = QStringLiteral("sim:7=FOREIGN");
  QTemporaryDir dir;
  const QString list = dir.filePath("objects.txt");
  {
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1018 1\n# the device type\n\n  1000   0  \n");
  }
  const struct {
    QStringList args;
    int exit;
    QList<QPair<int, int>> results;  // index and subindex of each result on stdout
    int failures;                    // error objects on stderr
  } cases[] = {
      {{"sdo", "read", "1018", "1", "2000", "0", "1018", "2"}, 1, {{0x1018, 1}, {0x1018, 2}}, 1},
      {{"sdo", "read", "--list", list}, 0, {{0x1018, 1}, {0x1000, 0}}, 0},
      {{"sdo", "write", "1010", "1", "$65766173", "1018", "1", "5", "1010", "1", "$65766173", "--len", "4"},
       1,
       {{0x1010, 1}, {0x1010, 1}},
       1},
  };
  for (const auto& c : cases) {
    const std::string what = c.args.join(' ').toStdString();
    const CliRun r =
        RunCli(QStringList{"--json", "--lang", "en", "--channel", foreign, "--node", "7"} + c.args);
    EXPECT_EQ(r.exitCode, c.exit) << what << r.err.toStdString();
    const QList<QJsonObject> out = JsonLines(r.out);
    ASSERT_EQ(out.size(), c.results.size()) << what << r.out.toStdString();
    for (qsizetype i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out.at(i).value("index").toInt(), c.results.at(i).first) << what;
      EXPECT_EQ(out.at(i).value("subindex").toInt(), c.results.at(i).second) << what;
      EXPECT_EQ(out.at(i).value("node").toInt(), 7) << what;
      if (c.args.at(1) == "write") {
        EXPECT_TRUE(out.at(i).value("ok").toBool()) << what;
      }
    }
    int failures = 0;
    for (const QJsonObject& e : JsonLines(r.err)) {
      if (!e.contains("exitCode")) continue;
      ++failures;
      EXPECT_EQ(e.value("resultCode").toInt(), 1) << what;
      EXPECT_TRUE(e.contains("abortCode")) << what;
      EXPECT_EQ(e.value("node").toInt(), 7) << what;
    }
    EXPECT_EQ(failures, c.failures) << what << r.err.toStdString();
  }
  // Nothing is sent before every object is checked.
  const CliRun bad = RunCli({"--channel", foreign, "--node", "7", "sdo", "read", "1018", "1", "1018"});
  EXPECT_EQ(bad.exitCode, 2);
}

// The strict reading of the command line: numbers are digits only, "--" ends the options, CAN FD is named.
TEST(CliCommandLine, StrictNumbersEndOfOptionsAndFrames) {
  const struct {
    QStringList args;
    int exit;
    QString said;  // a part of stdout (exit status 0) or stderr
  } cases[] = {
      {{"--node", " 5", "info"}, 2, "--node"},
      {{"--node", "+1", "info"}, 2, "--node"},
      {{"--node", "1 ", "info"}, 2, "--node"},
      {{"--timeout", "0x 10", "info"}, 2, "--timeout"},
      {{"--channel", "sim:", "info"}, 2, "sim:"},
      {{"--channel", " sim", "info"}, 2, "--channel"},
      {{"sdo", "read", "+1018", "1"}, 2, "INDEX"},
      {{"sdo", "read", "1018", " 1"}, 2, "SUB"},
      {{"--node", "1", "--", "sdo", "read", "1018", "1"}, 0, "HEX:    "},
      {{"sdo", "read", "--", "1018", "1"}, 0, "HEX:    "},
      {{"sdo", "read", "--", "1018", "--help"}, 2, "SUB"},
      {{"can", "send", "123##1"}, 2, "CAN FD is not supported"},
      {{"can", "send", "123#.11"}, 0, "No error"},
      {{"can", "send", "123#11."}, 0, "No error"},
      {{"can", "send", "123#11.22.33"}, 0, "No error"},
      {{"can", "send", "123#1.1"}, 2, "is not a CAN frame"},
      {{"can", "send", "123#11..22"}, 2, "is not a CAN frame"},
      {{"can", "send", " 12", "11"}, 2, "ID"},
      {{"monitor", "--filter", "12G:7FF", "--count", "1"}, 2, "--filter"},
      {{"monitor", "--filter", "123", "--count", "1"}, 2, "--filter"},
  };
  for (const auto& c : cases) {
    const std::string what = c.args.join('|').toStdString();
    const CliRun r = RunCli(QStringList{"--lang", "en", "--channel", "sim"} + c.args);
    EXPECT_EQ(r.exitCode, c.exit) << what << ": " << r.err.toStdString();
    EXPECT_TRUE((c.exit == 0 ? r.out : r.err).contains(c.said))
        << what << ": " << r.out.toStdString() << r.err.toStdString();
  }
}

// monitor --filter in candump's notation: ID:MASK passes, ID~MASK holds back.
TEST(CliMonitor, FiltersInCandumpNotation) {
  ServedBus bus(QStringLiteral("7=FOREIGN"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  const struct {
    QString filter;
    bool (*fits)(int id);
  } cases[] = {
      {"587:7FF", [](int id) { return id == 0x587; }},
      {"607~7FF", [](int id) { return id != 0x607; }},
      {"100:700,587:7FF", [](int id) { return id == 0x587 || (id & 0x700) == 0x100; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.toStdString());
    QProcess monitor;
    monitor.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
                  {"--json", "--channel", bus.channel, "monitor", "--filter", c.filter, "--count", "2",
                   "--duration", "20"});
    ASSERT_TRUE(monitor.waitForStarted());
    // Another program's exchanges on the shared bus, until the monitor has listed two frames.
    for (int i = 0; i < 40 && !monitor.waitForFinished(250); ++i)
      bus.run({"--node", "7", "sdo", "read", "1018", "1"});
    ASSERT_TRUE(monitor.state() == QProcess::NotRunning || monitor.waitForFinished(5000));
    EXPECT_EQ(monitor.exitCode(), 0);
    const QList<QJsonObject> frames = JsonLines(QString::fromUtf8(monitor.readAllStandardOutput()));
    ASSERT_EQ(frames.size(), 2);
    for (const QJsonObject& f : frames)
      EXPECT_TRUE(c.fits(f.value("id").toInt())) << f.value("frame").toString().toStdString();
  }
}

// Numbers on stdout are the C locale's whatever LANG says; the file keeps the locale's format.
TEST(CliCommandLine, NumbersOnStdoutInTheCLocale) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
  const CliRun r = RunCli({"--lang", "en", "--node", "1", "odscan", "--ranges", "1000-1018"}, 20000, {}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  int entries = 0;
  for (const QString& line : r.out.split(u'\n')) {
    const QStringList columns = line.split(u'\t');
    if (columns.size() < 7 || columns.at(0) == "Index") continue;
    ++entries;
    EXPECT_FALSE(columns.at(5).contains(u',')) << line.toStdString();
  }
  EXPECT_GT(entries, 0) << r.out.toStdString();
}

// The desktop program tells a wrong command line without a window, so without a display too.
TEST(CliDesktopProgram, UsageErrorWithoutADisplay) {
  const QString program = QStringLiteral(SENDARO_BIN_DIR "/sendaro");
  if (!QFile::exists(program)) GTEST_SKIP() << "a build without the desktop program";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
  p.setProcessEnvironment(env);
  p.start(program, {"--bogus"});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 2);
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_TRUE(err.contains("bogus") && err.contains("sendaro")) << err.toStdString();
}

}  // namespace
