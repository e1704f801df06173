// Command lines that must be refused as usage errors, writes that must be whole, and the bus server's
// control lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

const QString kBus = QStringLiteral("sim:1=TXB");

TEST(CliChecks, SdoWriteRefusesAValueThatDoesNotFitItsLength) {
  // 65537 in 2 bytes would write 1; a negative value is sent in two's complement. Sizes are 1..4:
  // without --len the download does not indicate its size, so --len 0 is no size.
  const struct {
    QString value;
    QString len;
    int exitCode;
  } cases[] = {
      {"65537", "2", 2},  {"65536", "2", 2},    {"65535", "2", 0}, {"-1", "2", 0},
      {"-32769", "2", 2}, {"256", "1", 2},      {"$FF", "1", 0},   {"-128", "1", 0},
      {"-129", "1", 2},   {"16777216", "3", 2}, {"5", "0", 2},     {"5", "5", 2},
  };
  for (const auto& c : cases) {
    const QString what = c.value + " --len " + c.len;
    const CliRun r = RunCli({"--channel", kBus, "sdo", "write", "1017", "0", c.value, "--len", c.len});
    EXPECT_EQ(r.exitCode, c.exitCode) << what.toStdString() << ": " << r.err.toStdString();
    if (c.exitCode == 0) {
      EXPECT_EQ(r.out.trimmed(), "00000000") << what.toStdString();  // the confirmation's data
    } else {
      EXPECT_TRUE(r.err.contains("usage")) << what.toStdString();
      EXPECT_TRUE(r.out.isEmpty()) << what.toStdString();
    }
  }
  const CliRun tooBig =
      RunCli({"--lang", "en", "--channel", kBus, "sdo", "write", "1017", "0", "65537", "--len", "2"});
  EXPECT_TRUE(tooBig.err.contains("VALUE 65537 does not fit in 2 bytes (-32768..65535)"))
      << tooBig.err.toStdString();
}

TEST(CliChecks, ABadDeviceListIsAUsageErrorEverywhere) {
  const QString served = FreeVirtualChannel();
  for (const QString& devices :
       {QStringLiteral("1=NOPE"), QStringLiteral("1=TXB,range=x"), QStringLiteral("200=TXB"),
        QStringLiteral("1=TXB,late=soon"), QStringLiteral("xx"), QStringLiteral("1=TXB;1=TXA")}) {
    const CliRun channel = RunCli({"--channel", "sim:" + devices, "scan"});
    EXPECT_EQ(channel.exitCode, 2) << devices.toStdString() << ": " << channel.err.toStdString();
    EXPECT_TRUE(channel.err.contains("usage")) << devices.toStdString();
    const CliRun serve = RunCli({"sim", "serve", "--channel", served, "--devices", devices});
    EXPECT_EQ(serve.exitCode, 2) << devices.toStdString() << ": " << serve.err.toStdString();
  }
}

TEST(CliChecks, HexWritesTheImageWholeOrLeavesTheOldFile) {
  QTemporaryDir dir;
  const auto image = TestFirmware();
  const QString hex = dir.filePath("fw.hex");
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image.data(), 0x400)));
  const QString bin = dir.filePath("fw.bin");
  const QByteArray old(0x8000, 'o');
  {
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  // A file-size limit far below the 32 KB image (a write beyond it fails instead of killing the program).
  QProcess p;
  p.start(QStringLiteral("/bin/sh"),
          {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
           QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), "hex", hex, "--bin", bin});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
  QFile f(bin);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old) << "the old file stays as it was";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left behind";
}

TEST(CliChecks, TheBusServerRefusesAnOverlongControlLineAsOneBadLine) {
  const QString channel = FreeVirtualChannel();
  QProcess server;
  server.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
               {"sim", "serve", "--channel", channel, "--devices", "7=FOREIGN"});
  ASSERT_TRUE(server.waitForStarted());
  // 25 control lines' worth of words on one line, sent in pieces, then one good line and the end.
  QByteArray longLine;
  while (longLine.size() < 100000) longLine += "list reset 7 ";
  for (qsizetype i = 0; i < longLine.size(); i += 3000) server.write(longLine.mid(i, 3000));
  server.write("\nlist\nquit\n");
  ASSERT_TRUE(server.waitForFinished(10000));
  const QStringList lines =
      QString::fromLocal8Bit(server.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines, (QStringList{"error: control line longer than 4096 bytes", "7=FOREIGN"}));
}

}  // namespace
