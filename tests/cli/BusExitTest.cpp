#include <gtest/gtest.h>

#include <QProcess>

#include "CliTestSupport.h"

namespace {

struct ProbeRun {
  bool finished = false;
  QProcess::ExitStatus status = QProcess::CrashExit;
  int code = -1;
  QString err;
};

ProbeRun RunExitProbe(const QString& channel) {
  QProcess p;
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro_bus_exit_probe"), {channel});
  ProbeRun r;
  r.finished = p.waitForFinished(30000);
  if (!r.finished) {
    p.kill();
    p.waitForFinished();
  }
  r.status = p.exitStatus();
  r.code = p.exitCode();
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

}  // namespace

// A program whose job read a node and which then ends with its channel open and its bus thread reading
// (the desktop program's exit when its window goes): the bus closes the channel on its own thread before
// the driver library's objects go, so the program ends with status 0 and says nothing (a sanitizer build
// reports any use of memory already freed here).
TEST(BusExitTest, ProgramEndingWithItsChannelOpenEndsCleanly) {
  ServedBus served(QStringLiteral("1=TXB"));
  ASSERT_TRUE(served.ready) << served.log.toStdString();
  for (const QString& channel : {served.channel, QStringLiteral("sim:1=TXB")}) {
    SCOPED_TRACE(channel.toStdString());
    const ProbeRun r = RunExitProbe(channel);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, QString());
  }
}
