// calibrate, scale and calibrate --restore under signals, a second run on the node, another master and
// answers that are not what they seem: the transmitter on `sim serve` always ends with the registers it
// had at the start or with a run's complete pair, never anything in between. Each signal is sent when
// the command has said where it is (a prompt or a note seen on stderr), never after a sleep.

#include <gtest/gtest.h>

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <bit>
#include <csignal>

#include "CliTestSupport.h"

namespace {

QJsonObject Json(const QString& line) {
  return QJsonDocument::fromJson(line.trimmed().toUtf8()).object();
}

// sendaro-cli --json on the served bus with a data folder of its own; stderr read object by object.
class Cli {
 public:
  Cli(ServedBus& bus, const QString& home, const QStringList& args, const char* delayScale = "0") {
    mProcess.setReadChannel(QProcess::StandardError);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("SENDARO_DELAY_SCALE"), QString::fromLatin1(delayScale));
    mProcess.setProcessEnvironment(env);
    mProcess.start(
        QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
        QStringList{"--lang", "en", "--timeout", "100", "--channel", bus.channel, "--json"} + args);
    mProcess.waitForStarted();
  }
  // Reads stderr until an object satisfies pWanted (returned) or the program ended (empty object).
  QJsonObject until(const std::function<bool(const QJsonObject&)>& pWanted) {
    for (int i = 0; i < 600; ++i) {
      while (mProcess.canReadLine()) {
        const QJsonObject o = Json(QString::fromUtf8(mProcess.readLine()));
        messages << o;
        if (pWanted(o)) return o;
      }
      if (mProcess.state() == QProcess::NotRunning) break;
      mProcess.waitForReadyRead(100);
    }
    return {};
  }
  QJsonObject prompt() {
    return until([](const QJsonObject& o) { return o.contains("prompt"); });
  }
  QJsonObject text(const QString& pPart) {
    return until([&](const QJsonObject& o) { return o.value("text").toString().contains(pPart); });
  }
  void answer(const QString& line) {
    mProcess.write((line + QLatin1Char('\n')).toUtf8());
    mProcess.waitForBytesWritten(1000);
  }
  void signal(int sig) { ::kill(pid_t(mProcess.processId()), sig); }
  CliRun finish() {
    mProcess.closeWriteChannel();
    CliRun r;
    if (!mProcess.waitForFinished(60000)) mProcess.kill();
    r.exitCode = mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    while (mProcess.canReadLine()) messages << Json(QString::fromUtf8(mProcess.readLine()));
    r.out = QString::fromUtf8(mProcess.readAllStandardOutput());
    return r;
  }
  bool said(const QString& pPart) const {
    for (const QJsonObject& o : messages)
      if (o.value("text").toString().contains(pPart)) return true;
    return false;
  }
  QList<QJsonObject> messages;

 private:
  QProcess mProcess;
};

// Listens on the served bus (it sends nothing, so it is no other master) from its construction on.
class BusListener {
 public:
  explicit BusListener(const QString& channel)
      : mDevice(QCanBus::instance()->createDevice(QStringLiteral("virtualcan"),
                                                  channel.mid(channel.indexOf(':') + 1))) {
    if (!mDevice || !mDevice->connectDevice()) return;
    QElapsedTimer waited;
    waited.start();
    while (mDevice->state() != QCanBusDevice::ConnectedState && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  bool connected() const { return mDevice && mDevice->state() == QCanBusDevice::ConnectedState; }
  // Waits for the first byte the master downloads into 0x20FF at or above subindex pSub.
  bool registerByteSeen(int pSub) {
    QElapsedTimer waited;
    waited.start();
    while (connected() && waited.elapsed() < 30000) {
      mDevice->waitForFramesReceived(100);
      for (const QCanBusFrame& f : mDevice->readAllFrames()) {
        const QByteArray d = f.payload();
        if (f.frameId() == 0x601 && d.size() == 8 && (uchar(d[0]) & 0xE0) == 0x20 && uchar(d[1]) == 0xFF &&
            uchar(d[2]) == 0x20 && uchar(d[3]) >= pSub)
          return true;
      }
    }
    return false;
  }

 private:
  std::unique_ptr<QCanBusDevice> mDevice;
};

// KA and KB of node 1 as the device answers them now (0x20FF/65..72, least significant byte first).
std::pair<float, float> Registers(ServedBus& bus) {
  uint32_t bits[2] = {0, 0};
  for (int i = 0; i < 8; ++i) {
    // A node that has just been reset may miss a request while it boots: asked again then.
    CliRun r;
    for (int attempt = 0; attempt < 5 && r.exitCode != 0; ++attempt)
      r = bus.run({"--json", "sdo", "read", "20FF", QString::number(65 + i, 16)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    bits[i / 4] |= uint32_t(Json(r.out).value("uint32").toInt(-1) & 0xFF) << (8 * (i % 4));
  }
  return {std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1])};
}

double Pressure(ServedBus& bus, double applied) {
  bus.control(QStringLiteral("pressure 1 %1").arg(applied));
  return Json(bus.run({"--json", "pressure"}).out).value("value").toDouble(-1e9);
}

// The runs of the record as calibrate --restore lists them.
QList<QJsonObject> Runs(ServedBus& bus, const QString& home) {
  CliRun r;
  for (int attempt = 0; attempt < 5 && r.exitCode != 0; ++attempt) {
    Cli list(bus, home, {"calibrate", "--restore"});
    r = list.finish();
  }
  QList<QJsonObject> runs;
  for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) runs << Json(line);
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  return runs;
}

// One clean run to its end: its new registers.
std::pair<float, float> CleanRun(ServedBus& bus, const QString& home) {
  Cli cli(bus, home, {"calibrate"});
  for (double p : {0.0, 9.95, 0.0}) {
    cli.prompt();
    bus.control(QStringLiteral("pressure 1 %1").arg(p));
    cli.answer(QString::number(p));
  }
  const CliRun r = cli.finish();
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  const QJsonObject o = Json(r.out);
  EXPECT_TRUE(o.value("ok").toBool());
  return {float(o.value("newKA").toDouble()), float(o.value("newKB").toDouble())};
}

const struct {
  int sig;
  const char* name;
} kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

TEST(CliWriteSafety, ASignalDuringCalibrateLeavesTheRegistersFoundAtTheStart) {
  for (const auto& s : kSignals) {
    for (const bool measuring : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (measuring ? " while step 1 measures" : " at the step-3 prompt"));
      ServedBus bus(QStringLiteral("1=TXB,drift=4"));
      ASSERT_TRUE(bus.ready) << bus.log.toStdString();
      QTemporaryDir home;
      const auto start = Registers(bus);
      // Measuring takes its real time (the activations wait 2 s each), so the signal falls into it.
      Cli cli(bus, home.path(), {"calibrate"}, measuring ? "1" : "0");
      cli.prompt();
      bus.control("pressure 1 0");
      if (measuring) {
        // The signal comes when step 1 has begun to raise KB (0x20FF/0x45..): inside its register write.
        BusListener listener(bus.channel);
        ASSERT_TRUE(listener.connected());
        cli.answer("");
        ASSERT_TRUE(listener.registerByteSeen(0x45));
      } else {
        cli.answer("");
        cli.prompt();
        bus.control("pressure 1 9.95");
        cli.answer("9.95");
        ASSERT_EQ(cli.prompt().value("step").toInt(), 3);
      }
      cli.signal(s.sig);
      const CliRun r = cli.finish();
      EXPECT_EQ(r.exitCode, 128 + s.sig);
      EXPECT_TRUE(cli.said("Interrupted: the calibration is cancelled"));
      EXPECT_EQ(Registers(bus), start);
      // The record says what the device holds: a cancelled run, written back.
      const QList<QJsonObject> runs = Runs(bus, home.path());
      ASSERT_EQ(runs.size(), 1);
      EXPECT_EQ(runs[0].value("state").toString(), "cancelled");
    }
  }
}

TEST(CliWriteSafety, ASignalDuringScaleOrRestoreLeavesNoHalfOfIt) {
  for (const auto& s : kSignals) {
    SCOPED_TRACE(s.name);
    ServedBus bus(QStringLiteral("1=TXB,drift=4"));
    ASSERT_TRUE(bus.ready) << bus.log.toStdString();
    QTemporaryDir home;

    // scale after point 1: the point is discarded by the reset, the reading is as before.
    const double before = Pressure(bus, 0.2);
    {
      Cli cli(bus, home.path(), {"scale", "--low", "0.2:0.5", "--high", "9.8:9.7", "--wait", "60000"});
      ASSERT_FALSE(cli.text("point 1 sent").isEmpty());
      cli.signal(s.sig);
      const CliRun r = cli.finish();
      EXPECT_EQ(r.exitCode, 128 + s.sig);
      EXPECT_TRUE(cli.said("Interrupted: the scaling points were discarded"));
    }
    EXPECT_NEAR(Pressure(bus, 0.2), before, 0.0005);

    // --restore N: the pair of run 1 in full, or the finished run's pair untouched.
    const auto start = Registers(bus);
    const auto calibrated = CleanRun(bus, home.path());
    ASSERT_EQ(Registers(bus), calibrated);
    {
      // The signal comes when the first byte of KA (0x20FF/0x41) is seen on the bus.
      BusListener listener(bus.channel);
      ASSERT_TRUE(listener.connected());
      Cli cli(bus, home.path(), {"calibrate", "--restore", "1"}, "1");
      ASSERT_TRUE(listener.registerByteSeen(0x41));
      cli.signal(s.sig);
      const CliRun r = cli.finish();
      EXPECT_EQ(r.exitCode, 128 + s.sig);
    }
    EXPECT_EQ(Registers(bus), start);  // begun, the restore of run 1 was completed
  }
}

TEST(CliWriteSafety, ASecondRunOnTheNodeIsRefusedAtOnceAndAKilledRunLeavesNoLock) {
  ServedBus bus(QStringLiteral("1=TXB,drift=4"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  QTemporaryDir home;
  {
    Cli first(bus, home.path(), {"calibrate"});
    first.prompt();
    for (const QStringList& args : {QStringList{"calibrate"}, QStringList{"calibrate", "--restore", "1"},
                                    QStringList{"scale", "--low", "0:0", "--high", "10:10"}}) {
      SCOPED_TRACE(args.join(' ').toStdString());
      Cli second(bus, home.path(), args);
      const CliRun r = second.finish();
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_TRUE(second.said("is being calibrated by another run"));
    }
    // The first goes on to the right registers.
    bus.control("pressure 1 0");
    first.answer("0");
    for (double p : {9.95, 0.0}) {
      first.prompt();
      bus.control(QStringLiteral("pressure 1 %1").arg(p));
      first.answer(QString::number(p));
    }
    const CliRun r = first.finish();
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_FLOAT_EQ(float(Json(r.out).value("newKA").toDouble()), 4000.0f);
  }
  // A run killed outright: the lock went with it.
  {
    Cli killed(bus, home.path(), {"calibrate"});
    killed.prompt();
    killed.signal(SIGKILL);
    killed.finish();
  }
  Cli next(bus, home.path(), {"calibrate"});
  EXPECT_EQ(next.prompt().value("step").toInt(), 1);
  next.answer("cancel");
  next.finish();
}

TEST(CliWriteSafety, AFarReferenceIsAskedAboutAndAnotherMastersRequestStopsTheStep) {
  ServedBus bus(QStringLiteral("1=TXB,drift=4"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  QTemporaryDir home;
  Cli cli(bus, home.path(), {"calibrate"});
  cli.prompt();
  bus.control("pressure 1 0.41");
  cli.answer("4.1");  // typed for 0.41
  QJsonObject p = cli.prompt();
  EXPECT_EQ(p.value("prompt").toString(), "confirm");
  EXPECT_EQ(p.value("node").toInt(), 1);
  EXPECT_TRUE(p.value("text").toString().contains("Use it anyway?"));
  cli.answer("y");  // only yes measures
  p = cli.prompt();
  EXPECT_EQ(p.value("prompt").toString(), "reference");
  EXPECT_EQ(p.value("step").toInt(), 1);
  cli.answer("0.41");
  EXPECT_EQ(cli.prompt().value("step").toInt(), 2);

  // Another master reads from the node before step 2: the step stops with that reason.
  ASSERT_EQ(bus.run({"sdo", "read", "1000", "0"}).exitCode, 0);
  bus.control("pressure 1 9.95");
  cli.answer("9.95");
  EXPECT_EQ(cli.prompt().value("step").toInt(), 2);
  EXPECT_TRUE(cli.said("another master sent a request to the node"));
  cli.answer("9.95");
  EXPECT_EQ(cli.prompt().value("step").toInt(), 3);
  cli.answer("cancel");
  EXPECT_EQ(cli.finish().exitCode, 1);
}

TEST(CliWriteSafety, AnEndlessLineEndsTheInput) {
  QTemporaryDir home;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
          {"--lang", "en", "--channel", "sim:1=TXB,drift=4", "calibrate"});
  p.write(QByteArray(64 * 1024, '\0'));  // as from /dev/zero: no line end
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(err.contains("The answer is longer than 4096 characters")) << err.toStdString();
}

}  // namespace
