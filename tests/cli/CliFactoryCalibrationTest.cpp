// calibrate, calibrate --restore and scale from the command line, as a production line runs them: the
// transmitter served by `sim serve`, its applied pressure set by the server's control lines (the pressure
// controller's stand-in), the references answered on standard input.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CliTestSupport.h"

namespace {

QJsonObject Json(const QString& line) {
  return QJsonDocument::fromJson(line.trimmed().toUtf8()).object();
}

// sendaro-cli on the served bus with a data folder of its own (the record files), answered line by line.
class Cli {
 public:
  Cli(ServedBus& bus, const QString& home, const QStringList& args) {
    mProcess.setReadChannel(QProcess::StandardError);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("SENDARO_DELAY_SCALE"), QStringLiteral("0"));
    mProcess.setProcessEnvironment(env);
    mProcess.start(
        QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
        QStringList{"--lang", "en", "--timeout", "2000", "--channel", bus.channel, "--json"} + args);
    mProcess.waitForStarted();
  }
  // Reads stderr up to the next prompt; every object read on the way is kept in `messages`.
  QJsonObject prompt() {
    for (int i = 0; i < 300; ++i) {
      while (mProcess.canReadLine()) {
        const QJsonObject o = Json(QString::fromUtf8(mProcess.readLine()));
        messages << o;
        if (o.contains("prompt")) return o;
      }
      if (mProcess.state() == QProcess::NotRunning) break;
      mProcess.waitForReadyRead(100);
    }
    return {};
  }
  void answer(const QString& line) {
    mProcess.write((line + QLatin1Char('\n')).toUtf8());
    mProcess.waitForBytesWritten(1000);
  }
  // Ends the input and waits for the exit: exit code, stdout.
  CliRun finish() {
    mProcess.closeWriteChannel();
    CliRun r;
    if (!mProcess.waitForFinished(30000)) mProcess.kill();
    r.exitCode = mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    while (mProcess.canReadLine()) messages << Json(QString::fromUtf8(mProcess.readLine()));
    r.out = QString::fromUtf8(mProcess.readAllStandardOutput());
    return r;
  }
  QList<QJsonObject> messages;

 private:
  QProcess mProcess;
};

// The field value of node 1 at an applied pressure, read with sdo read.
int FieldValue(ServedBus& bus, double bar) {
  bus.control(QStringLiteral("pressure 1 %1").arg(bar));
  const CliRun r = bus.run({"--json", "sdo", "read", "7100", "1"});
  return Json(r.out).value("uint32").toInt(-1);
}

TEST(CliFactoryCalibration, RepeatedStepCancelledRunAndRestoreOnAServedBus) {
  ServedBus bus(QStringLiteral("1=TXB,drift=4"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  QTemporaryDir home;
  EXPECT_EQ(FieldValue(bus, 0.0), 8000);  // 4 % off: the signal lowered by 2000, the span 4 % wide

  // Run 1: step 2 answered before the controller reached the range end, then once more; step 3 asks to
  // repeat step 2.
  {
    Cli cli(bus, home.path(), {"calibrate"});
    QJsonObject p = cli.prompt();
    EXPECT_EQ(p, (QJsonObject{{"prompt", "reference"},
                              {"node", 1},
                              {"step", 1},
                              {"of", 3},
                              {"apply", 0.0},
                              {"unit", "bar"},
                              {"text", "apply 0.000 bar (step 1 of 3), then enter the reference"}}));
    bus.control("pressure 1 0");
    cli.answer("");
    EXPECT_EQ(cli.prompt().value("step").toInt(), 2);
    bus.control("pressure 1 3");
    cli.answer("");  // the suggested 10 bar
    p = cli.prompt();
    EXPECT_EQ(p.value("step").toInt(), 2);  // refused: asked again
    EXPECT_TRUE(cli.messages[cli.messages.size() - 2].value("text").toString().contains("KB"));
    bus.control("pressure 1 9.95");
    cli.answer("9.95");
    EXPECT_EQ(cli.prompt().value("step").toInt(), 3);
    cli.answer("repeat");
    EXPECT_EQ(cli.prompt().value("step").toInt(), 2);
    cli.answer("9,95");
    EXPECT_EQ(cli.prompt().value("step").toInt(), 3);
    bus.control("pressure 1 0");
    cli.answer("");
    const CliRun r = cli.finish();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QJsonObject result = Json(r.out);
    EXPECT_EQ(result.value("ok"), QJsonValue(true));
    EXPECT_EQ(result.value("run").toInt(), 1);
    EXPECT_FLOAT_EQ(float(result.value("oldKB").toDouble()), 23.0f);
    // By hand: at 9.95 bar the signal is 59740 (KB 23) and 59989 (KB 24), at 0 bar 8000 with either;
    // KB = 23 + 1 (49750 - 51740) / (51989 - 51740). Then 8000 and 8050 (KA 0 and 100) at 0 bar:
    // KA = 0 + 100 (10000 - 8000) / 50.
    EXPECT_FLOAT_EQ(float(result.value("newKB").toDouble()), float(23.0 - 1990.0 / 249.0));
    EXPECT_FLOAT_EQ(float(result.value("newKA").toDouble()), 4000.0f);
  }
  // 60002 at the range end: the raised signal at 9.95 bar was rounded to whole counts.
  EXPECT_NEAR(FieldValue(bus, 0.0), 10000, 2);
  EXPECT_NEAR(FieldValue(bus, 10.0), 60000, 2);

  // Run 2: cancelled after its first step; the registers of run 1 stay.
  {
    Cli cli(bus, home.path(), {"calibrate"});
    cli.prompt();
    bus.control("pressure 1 0");
    cli.answer("");
    cli.prompt();
    cli.answer("cancel");
    const CliRun r = cli.finish();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(cli.messages.last().value("text").toString(), "The calibration was cancelled.");
  }
  EXPECT_NEAR(FieldValue(bus, 10.0), 60000, 2);

  // The list, then run 1's registers found at its start written back.
  {
    Cli list(bus, home.path(), {"calibrate", "--restore"});
    const CliRun r = list.finish();
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(Json(lines[0]).value("state").toString(), "finished");
    EXPECT_NEAR(Json(lines[0]).value("newKB").toDouble(), 15.0, 0.01);
    EXPECT_EQ(Json(lines[1]).value("state").toString(), "cancelled");
    EXPECT_FALSE(Json(lines[1]).contains("newKB"));
  }
  Cli restore(bus, home.path(), {"calibrate", "--restore", "1"});
  const CliRun restored = restore.finish();
  EXPECT_EQ(restored.exitCode, 0);
  EXPECT_EQ(Json(restored.out), (QJsonObject{{"node", 1}, {"ok", true}, {"restored", 1}}));
  EXPECT_EQ(FieldValue(bus, 0.0), 8000);
}

TEST(CliFactoryCalibration, PromptsInTextAndEndOfInputCancels) {
  QTemporaryDir home;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
          {"--lang", "en", "--channel", "sim:1=TXB,drift=4", "calibrate"});
  p.write("\nabc\n");  // step 1, then no number: asked again, then the input ends
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(err.contains("apply 0.000 bar (step 1 of 3), then enter the reference\n")) << err.toStdString();
  EXPECT_TRUE(err.contains("apply 10.000 bar (step 2 of 3), then enter the reference\n"));
  EXPECT_TRUE(err.contains("\"abc\" is neither a number nor repeat or cancel."));
  EXPECT_TRUE(err.trimmed().endsWith("The calibration was cancelled."));
}

TEST(CliFactoryCalibration, UsageErrors) {
  const struct {
    QStringList args;
    const char* err;
  } cases[] = {
      {{"calibrate", "--unit", "torr"}, "--unit must be one of"},
      {{"calibrate", "--cycle", "61"}, "--cycle"},
      {{"calibrate", "--restore", "x"}, "--restore"},
      {{"calibrate", "--restore", "1", "2"}, "unexpected argument \"2\""},
      {{"calibrate", "--restore", "0"}, "--restore"},
      {{"scale", "--low", "0:0"}, "--high APPLIED:REFERENCE is needed"},
      {{"scale", "--low", "0", "--high", "10:10"}, "--low must be APPLIED:REFERENCE"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(QStringList{"--node", "1"} + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << r.err.toStdString();
  }
}

// The record file keeps a run's start in the short date and long time of the locale it was recorded in;
// the list gives it as UTC in ISO 8601, whatever the locale of the listing.
TEST(CliFactoryCalibration, RestoreListGivesTheRunsStartInUtc) {
  const struct {
    const char* recorded;  // locale of the run
    const char* listed;    // locale of the list
    const char* zone;      // the machine's time zone
    const char* shape;     // the record file's date as that locale writes it
  } cases[] = {
      {"de_DE.UTF-8", "en_US.UTF-8", "Europe/Berlin", "^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d"},
      {"en_US.UTF-8", "de_DE.UTF-8", "America/New_York", "^\\d+/\\d+/\\d\\d \\d+:\\d\\d:\\d\\d [AP]M"},
      {"en_GB.UTF-8", "C.UTF-8", "Asia/Kolkata", "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"},
      {"C.UTF-8", "de_DE.UTF-8", "UTC", "^\\d+ [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    QTemporaryDir home;
    auto run = [&](const char* locale, const QStringList& args, const QByteArray& input) {
      QProcessEnvironment env = FastEnvironment();
      env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
      env.insert(QStringLiteral("TZ"), QLatin1String(c.zone));
      for (const char* name : {"LC_ALL", "LANG", "LC_TIME"})
        env.insert(QLatin1String(name), QLatin1String(locale));
      return RunCliAsGiven(QStringList{"--lang", "en", "--channel", "sim:1=TXB"} + args, 30000, input, env);
    };
    // Step 1 measured starts the run's record; the end of the input cancels it.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    EXPECT_EQ(run(c.recorded, {"calibrate"}, "\n").exitCode, 1);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QStringList files = QDir(home.filePath("Sendaro_CANopen/sendaro")).entryList({"*.ini"});
    ASSERT_EQ(files.size(), 1);
    QFile record(home.filePath("Sendaro_CANopen/sendaro/" + files.first()));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QString date =
        QString::fromUtf8(record.readAll()).section(QStringLiteral("Date="), 1).section('\n', 0, 0);
    EXPECT_TRUE(QRegularExpression(QLatin1String(c.shape)).match(date).hasMatch()) << date.toStdString();

    const CliRun list = run(c.listed, {"--json", "calibrate", "--restore"}, {});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QString iso = Json(list.out).value("date").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.000000Z$"))
                    .match(iso)
                    .hasMatch())
        << iso.toStdString() << " from " << date.toStdString();
    const QDateTime start = QDateTime::fromString(iso, Qt::ISODateWithMs);
    EXPECT_TRUE(start >= before && start <= after)
        << iso.toStdString() << " from " << date.toStdString() << ", run between "
        << before.toString(Qt::ISODate).toStdString() << " and " << after.toString(Qt::ISODate).toStdString();
  }
}

TEST(CliFactoryCalibration, ScaleWaitsForEachPressureAndStores) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  bus.control("pressure 1 0.2");
  QProcess p;
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
          {"--lang", "en", "--timeout", "2000", "--channel", bus.channel, "--json", "scale", "--low",
           "0.2:0.25", "--high", "9.8:9.7", "--wait", "20000"});
  // Point 1 is taken at once; point 2 when the controller has reached the high pressure.
  QString err;
  for (int i = 0; i < 100 && !err.contains("\"point\":2"); ++i) {
    p.waitForReadyRead(100);
    err += QString::fromUtf8(p.readAllStandardError());
  }
  ASSERT_TRUE(err.contains("point 1 sent: 0.250 bar")) << err.toStdString();
  bus.control("pressure 1 9.8");
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
  const QJsonObject scaled = Json(QString::fromUtf8(p.readAllStandardOutput()));
  EXPECT_EQ(scaled.value("scaled"), QJsonValue(true));
  EXPECT_EQ(scaled.value("ok"), QJsonValue(true));
  // Stored and reset: the device reads the references at the two pressures.
  bus.control("pressure 1 9.8");
  CliRun r = bus.run({"--json", "pressure"});
  EXPECT_NEAR(Json(r.out).value("value").toDouble(), 9.7, 0.002);
  bus.control("pressure 1 0.2");
  r = bus.run({"--json", "pressure"});
  EXPECT_NEAR(Json(r.out).value("value").toDouble(), 0.25, 0.002);

  // A pressure that never comes: the points are discarded by a reset, exit 1.
  r = bus.run({"scale", "--low", "5:5", "--high", "9:9", "--wait", "300"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("The pressure 5.000 bar was not reached: the transmitter reads 0.250 bar."))
      << r.err.toStdString();
}

}  // namespace
