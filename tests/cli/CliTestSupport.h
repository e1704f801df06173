#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <algorithm>

// Runs sendaro-cli with the given arguments and collects what it prints.
struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs sendaro-cli exactly as given, in the environment env (the test's own when empty).
inline CliRun RunCliAsGiven(const QStringList& args, int timeoutMs = 20000, const QByteArray& input = {},
                            const QProcessEnvironment& env = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), args);
  if (!input.isNull()) {
    p.write(input);
    p.closeWriteChannel();
  }
  CliRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Runs sendaro-cli on the built-in simulation: "--channel sim" goes first unless args choose a channel.
inline CliRun RunCli(const QStringList& args, int timeoutMs = 20000, const QByteArray& input = {},
                     const QProcessEnvironment& env = {}) {
  const bool chosen = std::any_of(args.begin(), args.end(), [](const QString& a) {
    return a == QLatin1String("--channel") || a.startsWith(QLatin1String("--channel="));
  });
  return RunCliAsGiven(chosen ? args : QStringList{"--channel", "sim"} + args, timeoutMs, input, env);
}

// The test's environment without the fixed waits of the firmware update and the resets.
inline QProcessEnvironment FastEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("SENDARO_DELAY_SCALE"), QStringLiteral("0"));
  return env;
}

// A channel of Qt's virtual bus on a port that is free now, so that tests running side by side keep apart.
inline QString FreeVirtualChannel() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0").arg(probe.serverPort());
}

// sendaro-cli sim serve in a process of its own, on a free virtual bus: its devices outlive one command and
// answer other processes.
class ServedBus {
 public:
  explicit ServedBus(const QString& devices) {
    channel = FreeVirtualChannel();
    mServer.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
                  {"sim", "serve", "--channel", channel, "--devices", devices});
    mServer.waitForStarted();
    for (int i = 0; i < 100 && !log.contains("serving"); ++i) {
      mServer.waitForReadyRead(100);
      log += QString::fromLocal8Bit(mServer.readAllStandardError());
    }
    ready = log.contains("serving");
  }
  ~ServedBus() {
    mServer.write("quit\n");
    if (!mServer.waitForFinished(3000)) mServer.kill();
  }
  CliRun run(const QStringList& args) {
    return RunCli(QStringList{"--lang", "en", "--timeout", "100", "--channel", channel} + args);
  }
  // A control line of the server ("pressure 1 9.95"); returns its answer line.
  QString control(const QString& line) {
    mServer.write((line + QLatin1Char('\n')).toUtf8());
    mServer.waitForBytesWritten(1000);
    for (int i = 0; i < 50 && !mServer.canReadLine(); ++i) mServer.waitForReadyRead(100);
    return QString::fromLocal8Bit(mServer.readLine()).trimmed();
  }
  QString channel;
  bool ready = false;
  QString log;  // what the server printed until it was ready

 private:
  QProcess mServer;
};
