#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs sendaro-cli with the given arguments and collects what it prints.
struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

inline CliRun RunCli(const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), args);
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
