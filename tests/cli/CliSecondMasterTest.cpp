// Another master on the bus reads the same objects all the time (and writes one back that the node refuses)
// while this program's commands run, each as a process of its own: every value printed is the device's, and
// no command reports success built on a step that failed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"

namespace {

// The objects that connecting and the commands below read, as `sdo read --list` takes them.
const char* const kObjects[] = {"1008 0", "1018 1", "1018 2", "1018 3", "1018 4", "6130 1", "6131 1",
                                "6132 1", "6148 1", "6149 1", "2302 0", "2330 0", "1800 2", "1800 5"};

// A second sendaro-cli reading kObjects over and over, with a write to the read-only 0x1008 (answered by an
// abort) in between, until the stop file exists.
class SecondMaster {
 public:
  SecondMaster(const QString& channel, int timeoutMs) {
    QFile list(mDir.filePath("objects"));
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20; ++i)
      for (const char* o : kObjects) list.write(QByteArray(o) + '\n');
    list.close();
    const QString cli =
        QStringLiteral("'" SENDARO_BIN_DIR "/sendaro-cli' --channel '%1' --timeout %2 --node 1")
            .arg(channel)
            .arg(timeoutMs);
    const QString loop =
        QStringLiteral("while [ ! -e stop ]; do %1 sdo read --list objects; %1 sdo write 1008 0 0; done")
            .arg(cli);
    mLoop.setWorkingDirectory(mDir.path());
    mLoop.setStandardErrorFile(QProcess::nullDevice());
    mLoop.setStandardOutputFile(QProcess::nullDevice());
    mLoop.start(QStringLiteral("/bin/sh"), {"-c", loop});
    mLoop.waitForStarted();
  }
  ~SecondMaster() {
    QFile(mDir.filePath("stop")).open(QIODevice::WriteOnly);
    if (!mLoop.waitForFinished(60000)) mLoop.kill();
  }

 private:
  QTemporaryDir mDir;
  QProcess mLoop;
};

// What a run printed on stdout, one object a line, without the time stamps of the pressure samples.
QList<QJsonObject> Values(const CliRun& r) {
  QList<QJsonObject> values;
  for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
    QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
    o.remove(QStringLiteral("time"));
    values << o;
  }
  return values;
}

const QStringList kCommands[] = {
    {"info"}, {"pressure", "--count", "2", "--interval", "0"}, {"config"}, {"pdo"}};

TEST(CliSecondMaster, EveryPrintedValueIsTheDevicesWhileAnotherMasterReadsTheSameObjects) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  bus.control(QStringLiteral("pressure 1 4.321"));
  const auto run = [&](const QStringList& command, int timeoutMs) {
    return RunCli(QStringList{"--json", "--lang", "en", "--timeout", QString::number(timeoutMs), "--channel",
                              bus.channel, "--node", "1"} +
                  command);
  };

  // What the device holds, read on a quiet bus.
  QList<QList<QJsonObject>> reference;
  for (const QStringList& command : kCommands) {
    const CliRun r = run(command, 1000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    reference << Values(r);
  }
  ASSERT_EQ(reference[1].size(), 2);
  EXPECT_NEAR(reference[1][0].value("bar").toDouble(), 4.321, 0.001);

  {
    // A node that answers at once: every run succeeds with the device's values, none takes the other master's
    // answers, nor the abort of its write for a read of the same object.
    SecondMaster other(bus.channel, 1000);
    for (int i = 0; i < 50; ++i) {
      for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(QStringLiteral("%1, run %2").arg(kCommands[c].join(' ')).arg(i).toStdString());
        const CliRun r = run(kCommands[c], 1000);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(Values(r), reference[c]) << r.out.toStdString();
      }
    }
  }

  {
    // A node slower than every master's time-out: the other master's answers pass by all the time, yet no run
    // prints a value or ends with success, and the next run does not take the late answers of the one before.
    bus.control(QStringLiteral("fault 1 late=450"));
    SecondMaster other(bus.channel, 150);
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(QStringLiteral("late, %1, run %2").arg(kCommands[c].join(' ')).arg(i).toStdString());
        const CliRun r = run(kCommands[c], 150);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
      }
    }
  }
}

}  // namespace
