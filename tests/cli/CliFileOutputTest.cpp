// What the command line writes into files when the disk will not take it (a file-size limit stands in for a
// full disk), the bus trace at a signal or a reader that went away, and a dump file checked whole before
// anything of it is sent.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "CliTestSupport.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// sendaro-cli with files limited to 512 bytes and SIGXFSZ ignored: a write beyond the limit fails as one on
// a full disk does.
CliRun RunLimited(const QStringList& args) {
  QProcess p;
  p.setChildProcessModifier([] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), args);
  CliRun r;
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Every line of a trace whole: "(time) iface frame T|R".
void ExpectWholeTrace(const QString& path) {
  static const QRegularExpression kLine(QStringLiteral("^\\(\\d+\\.\\d{6}\\) \\S+ \\S+ [TR]$"));
  const QByteArray text = ReadAll(path);
  ASSERT_TRUE(text.endsWith('\n')) << path.toStdString();
  const QStringList lines = QString::fromLatin1(text).split('\n', Qt::SkipEmptyParts);
  EXPECT_GE(lines.size(), 2);
  for (const QString& line : lines) EXPECT_TRUE(kLine.match(line).hasMatch()) << line.toStdString();
}

}  // namespace

TEST(CliFileOutput, AFileThatCannotBeWrittenWholeFailsTheRunAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("fw.hex"));
  const uint8_t image[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image, sizeof image)));
  const QStringList channel{"--lang", "en", "--channel", "sim:1=TXB"};
  const struct {
    const char* what;
    QStringList args;  // OUT stands for the file
  } cases[] = {
      {"diag --out", channel + QStringList{"diag", "--out", "OUT"}},
      {"eeprom read --out", channel + QStringList{"eeprom", "read", "--out", "OUT"}},
      {"odscan --out", channel + QStringList{"odscan", "--ranges", "1000-1FFF", "--out", "OUT"}},
      {"odscan --eds", channel + QStringList{"odscan", "--ranges", "1000-1FFF", "--eds", "OUT"}},
      {"hex --bin", {"hex", hex, "--bin", "OUT"}},
      {"--trace", channel + QStringList{"--trace", "OUT", "info"}},
  };
  const QByteArray old = "the file of an earlier run\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(WriteAll(file, old));
    QStringList args = c.args;
    args.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), file);

    const CliRun r = RunLimited(args);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});

    // Without the limit the same run replaces the file: the case is not one that fails anyway.
    const CliRun ok = RunCli(args);
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_GT(ReadAll(file).size(), 512);
  }
}

TEST(CliFileOutput, TheTraceIsWrittenWhenTheReaderGoesAwayOrTheTerminalCloses) {
  QTemporaryDir dir;
  // A reader that takes three lines and goes: the next line written raises SIGPIPE.
  const QString piped = dir.filePath(QStringLiteral("piped.log"));
  const QString rc = dir.filePath(QStringLiteral("rc"));
  QProcess shell;
  shell.start(
      QStringLiteral("/bin/sh"),
      {"-c",
       "(\"$0\" --channel sim:1=TXB --trace \"$1\" pressure --count 0 --interval 20; echo $? >\"$2\") "
       "| head -3 >/dev/null",
       QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), piped, rc});
  ASSERT_TRUE(shell.waitForFinished(20000));
  EXPECT_EQ(ReadAll(rc).trimmed(), QByteArray("141"));
  ExpectWholeTrace(piped);

  const QString hung = dir.filePath(QStringLiteral("hung.log"));
  QProcess p;
  p.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
          {"--channel", "sim:1=TXB", "--trace", hung, "pressure", "--count", "0", "--interval", "20"});
  QByteArray out;
  while (out.count('\n') < 3 && p.waitForReadyRead(10000)) out += p.peek(1 << 20);
  ::kill(pid_t(p.processId()), SIGHUP);
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 129);
  ExpectWholeTrace(hung);
  EXPECT_FALSE(QFile::exists(hung + QStringLiteral(".part")));
}

TEST(CliFileOutput, ADumpFileWithOneDamagedLineSendsNothing) {
  QTemporaryDir dir;
  const QString dump = dir.filePath(QStringLiteral("good.mch"));
  const QString channel = QStringLiteral("sim:1=TXB");
  const CliRun read = RunCli({"--channel", channel, "eeprom", "read", "--out", dump});
  ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
  const QList<QByteArray> lines = ReadAll(dump).split('\n');
  const struct {
    int cell;
    QByteArray text;
  } cases[] = {{1, "Z0"}, {4, "##"}, {0x20, "1FF"}, {0xFF, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    QList<QByteArray> damaged = lines;
    damaged[c.cell] = c.text + "\r";
    const QString file = dir.filePath(QStringLiteral("bad.mch"));
    ASSERT_TRUE(WriteAll(file, damaged.join('\n')));
    const QString trace = dir.filePath(QStringLiteral("bus.log"));
    const CliRun r =
        RunCli({"--lang", "en", "--channel", channel, "--trace", trace, "eeprom", "write", file});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // Line k + 1 of the file holds cell k.
    EXPECT_TRUE(r.err.contains(QStringLiteral("line %1 of the file").arg(c.cell + 1))) << r.err.toStdString();
    // No download to 0x20FF: command byte 2x, index FF 20 (low byte first).
    static const QRegularExpression kDownload(QStringLiteral(" 601#2.FF20"));
    EXPECT_FALSE(QString::fromLatin1(ReadAll(trace)).contains(kDownload));
  }
}

TEST(CliFileOutput, DatesTheDeviceCannotHoldAreAUsageError) {
  const struct {
    const char* devices;
    const char* last;
    const char* next;
  } cases[] = {
      {"1=TXB", "1999-12-31", "2001-01-01"},
      {"1=TXB", "2255-12-31", "2001-01-01"},
      {"1=M7X", "2024-01-01", "2300-01-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("bus.log"));
    const CliRun r = RunCli({"--lang", "en", "--channel", QStringLiteral("sim:") + c.devices, "--trace",
                             trace, "dates", "--last", c.last, "--next", c.next});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot hold the year"))) << r.err.toStdString();
    // Nothing written: no SDO download at all (the M-7* writes its dates as memory writes, downloads too).
    static const QRegularExpression kDownload(QStringLiteral(" 601#2"));
    EXPECT_FALSE(QString::fromLatin1(ReadAll(trace)).contains(kDownload));
  }
}

TEST(CliFileOutput, AdjustResetIsTheWorkingAdjustmentAtOnceAndAStoreKeepsIt) {
  ServedBus bus(QStringLiteral("1=TXB,range=0..10,pressure=0.4"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  ASSERT_EQ(bus.run({"zero"}).exitCode, 0);
  auto offset = [&bus] { return bus.run({"offset"}).out.trimmed(); };
  ASSERT_EQ(offset(), QStringLiteral("0.400 bar"));

  const CliRun reset = bus.run({"adjust-reset"});
  ASSERT_EQ(reset.exitCode, 0) << reset.err.toStdString();
  EXPECT_EQ(offset(), QStringLiteral("0.000 bar"));
  bus.control(QStringLiteral("pressure 1 5"));
  EXPECT_TRUE(bus.run({"pressure"}).out.startsWith(QStringLiteral("5.000")))
      << bus.run({"pressure"}).out.toStdString();

  ASSERT_EQ(bus.run({"store"}).exitCode, 0);
  ASSERT_EQ(bus.run({"nmt", "reset"}).exitCode, 0);
  EXPECT_EQ(offset(), QStringLiteral("0.000 bar"));
  EXPECT_TRUE(bus.run({"pressure"}).out.startsWith(QStringLiteral("5.000")));
}
