// The conventions of command-line tools: --version, a command's own help, --option=value, global options
// after the command, cansend's frames, NMT to all nodes, and the ends at SIGINT and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include "CliTestSupport.h"

namespace {

// Starts the built programs as a shell user would and checks what they print, the status they end
// with and the frames they put on the bus. Short commands go through RunCli; runs that must be
// signalled, fed on stdin or watched while running use QProcess directly. Frames are checked in
// the trace file, which FileLines reads once the writing program has ended, or in the monitor's
// listing. FileLines gives an empty list for an unreadable file, so callers check the list before
// they index it.
QStringList FileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(CliConventions, VersionAndHelp) {
  for (const char* program : {"sendaro-cli", "sendaro"}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the desktop program has no display to connect to, so it has to
    // answer --version and --help before it needs one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    const QString path = QStringLiteral(SENDARO_BIN_DIR "/") + QLatin1String(program);
    if (!QFile::exists(path)) continue;  // a build without the desktop program
    for (const char* option : {"--version", "--help"}) {
      p.start(path, {option});
      ASSERT_TRUE(p.waitForFinished(10000)) << program;
      EXPECT_EQ(p.exitCode(), 0) << program << " " << option;
      // No --lang is given in this loop, so the help may come in either language and both openings
      // are accepted below.
      const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
      if (QByteArray(option) == "--version")
        EXPECT_EQ(out, QStringLiteral("%1 %2\n").arg(QLatin1String(program), QLatin1String(SENDARO_VERSION)));
      else
        EXPECT_TRUE(out.contains("usage: ") || out.contains("Aufruf: ")) << out.toStdString();
    }
  }
  // A command's own help; the list ordered by task, with the exit statuses and the channels.
  const CliRun sdo = RunCli({"--lang", "en", "sdo", "--help"});
  EXPECT_EQ(sdo.exitCode, 0);
  EXPECT_TRUE(sdo.out.startsWith("usage: sendaro-cli [GLOBAL OPTION...] sdo ...\n  sdo read INDEX SUB"))
      << sdo.out.toStdString();
  const CliRun all = RunCli({"--lang", "en", "--help"});
  EXPECT_EQ(all.exitCode, 0);
  // Gives the position of a text in the help, so comparing two positions checks their order. The
  // leading spaces tie a command name to its indented entry in the list.
  const auto at = [&](const char* text) { return all.out.indexOf(QLatin1String(text)); };
  EXPECT_LT(at("  scan "), at("  info "));
  EXPECT_LT(at("  info "), at("  config "));
  EXPECT_LT(at("  config "), at("  hex "));
  EXPECT_LT(at("  hex "), at("  sim serve"));
  EXPECT_GT(at("Exit status:"), at("  sim serve"));
  EXPECT_GT(at("Channels:"), 0);
}

// The manual page help2man makes of the help: each group of commands a sub-section, each command form an
// entry with its description (an indented paragraph there would be a heading or a description that lost
// its command).
TEST(CliConventions, TheManualPageHasAnEntryForEveryCommand) {
  const QString help2man = QStandardPaths::findExecutable(QStringLiteral("help2man"));
  if (help2man.isEmpty()) GTEST_SKIP() << "help2man is not installed";
  QTemporaryDir dir;
  const QString page = dir.filePath(QStringLiteral("sendaro-cli.1"));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The headings and command forms below are compared in English, so the page is made under a
  // fixed locale and not the one of whoever runs the test.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  p.start(help2man, {"--no-info", "--section=1", "--name=command line", "--output=" + page,
                     QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli")});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QStringList lines = FileLines(page);
  ASSERT_FALSE(lines.isEmpty());
  // Takes the roff font switches and escaped hyphens out of the lines in place, so that the plain
  // texts below match: an entry with \-\-restore becomes one with --restore.
  for (QString& line : lines)
    line.remove(QStringLiteral("\\fB"))
        .remove(QStringLiteral("\\fR"))
        .replace(QStringLiteral("\\-"), QStringLiteral("-"));

  const QStringList headings{"Bus commands:",        "Device commands:",   "Settings commands:",
                             "Adjustment commands:", "Firmware commands:", "Memory and diagnosis commands:",
                             "Simulation commands:"};
  // Starting at -1 makes one comparison catch two faults: a missing heading has index -1, which is
  // not greater, and a heading out of order lies before the last one found.
  qsizetype from = -1;
  for (const QString& heading : headings) {
    const qsizetype at = lines.indexOf(QStringLiteral(".SS \"%1\"").arg(heading));
    EXPECT_GT(at, from) << heading.toStdString();
    // Taking the larger position keeps a missing heading from resetting the mark to -1, which
    // would let the next heading pass wherever it stands.
    from = std::max(from, at);
  }
  const qsizetype first = lines.indexOf(QStringLiteral(".SS \"Bus commands:\""));
  const qsizetype end = lines.indexOf(QStringLiteral(".SS \"Exit status:\""));
  ASSERT_GT(end, first);
  QStringList entries;
  // The range ends before the exit status section, and i + 1 stays below end, so the line read
  // after a .TP still belongs to the commands.
  for (qsizetype i = first; i + 1 < end; ++i) {
    EXPECT_NE(lines[i], QStringLiteral(".IP"))
        << "an indented paragraph before " << lines[i + 1].toStdString();
    // In the man macros the line after .TP is the tag of the paragraph, here the command form
    // itself.
    if (lines[i] == QStringLiteral(".TP")) entries << lines[i + 1];
  }
  // These are prefixes, so the wording of the arguments may change freely. A trailing space ends
  // the command word, which keeps a longer word from matching.
  const char* forms[] = {"scan ",         "monitor ",
                         "nmt ",          "can send ",
                         "can status",    "lss identity",
                         "info",          "wait-node ",
                         "pressure ",     "sdo read ",
                         "sdo write ",    "config ",
                         "pdo ",          "filter ",
                         "store",         "restore",
                         "offset ",       "zero ",
                         "dates ",        "adjust-reset",
                         "calibrate ",    "calibrate --restore",
                         "scale ",        "hex ",
                         "flash ",        "eeprom read",
                         "eeprom write ", "eeprom write-list",
                         "odscan ",       "diag ",
                         "j1939-service", "lanter",
                         "sim serve "};
  for (const char* form : forms) {
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [form](const QString& e) {
      return e.startsWith(QLatin1String(form));
    })) << form;
  }
}

TEST(CliConventions, OptionsWithEqualsAndGlobalOptionsAfterTheCommand) {
  // The channel contains equals signs of its own, so --channel=sim:7=FOREIGN must be split at the
  // first one, leaving sim:7=FOREIGN as the value.
  const QStringList cases[] = {
      {"--channel=sim:7=FOREIGN", "--node=7", "sdo", "read", "1018", "1"},
      {"--channel", "sim:7=FOREIGN", "sdo", "read", "1018", "1", "--node", "7"},
      {"sdo", "read", "--node=7", "--timeout=2000", "1018", "1", "--channel=sim:7=FOREIGN"},
  };
  for (const QStringList& args : cases) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("HEX:    00000123")) << r.out.toStdString();
  }
}

TEST(CliConventions, CansendFramesAndNmtToAllNodesGoOnTheBusAsWritten) {
  QTemporaryDir dir;
  const QString trace = dir.filePath("bus.log");
  // Covers a standard and an extended identifier, bytes separated by dots, a remote frame and
  // bytes given as separate words, where the single digit 1 becomes 01. Node 0 addresses all
  // nodes: stop goes out as identifier 000 with command 02 and node 00.
  const QStringList frames[] = {{"can", "send", "123#1122"},
                                {"can", "send", "12345678#11.22"},
                                {"can", "send", "123#R4"},
                                {"can", "send", "7FF", "1", "AB"},
                                {"--node", "0", "nmt", "stop"}};
  QStringList sent;
  for (const QStringList& args : frames) {
    const CliRun r = RunCli(QStringList{"--channel", "sim:1=TXB", "--trace", trace} + args);
    EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    // The runs share one trace path, and each is expected to start the file anew; with appending,
    // the first line would remain 123#1122 from the first run.
    const QStringList lines = FileLines(trace);
    ASSERT_FALSE(lines.isEmpty());
    // Drops the first two fields of the trace line, which leaves the frame and its direction, such
    // as 123#R4 T.
    sent << lines.first().section(' ', 2);
  }
  EXPECT_EQ(sent, (QStringList{"123#1122 T", "12345678#1122 T", "123#R4 T", "7FF#01AB T", "000#0200 T"}));
}

// Starts sendaro-cli, waits until it has written pLines lines on stdout, then sends pSignal.
QProcess* StartAndSignal(const QStringList& args, int pLines, int pSignal) {
  auto* p = new QProcess;
  p->start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), args);
  QByteArray out;
  while (out.count('\n') < pLines && p->waitForReadyRead(10000)) out += p->peek(1 << 20);
  ::kill(pid_t(p->processId()), pSignal);
  // The caller owns the process and has to wait for its end, since it may still be running here.
  // The output was peeked at and not read, so the caller can still read it whole.
  return p;
}

TEST(CliConventions, SignalsEndTheRunWithTheTraceWritten) {
  QTemporaryDir dir;
  // The expected statuses follow the shell's convention of 128 plus the signal number: SIGINT is 2
  // and gives 130, SIGTERM is 15 and gives 143.
  const struct {
    QStringList args;
    int signal;
    int exitCode;
  } cases[] = {
      {{"pressure", "--count", "0", "--interval", "20"}, SIGINT, 130},
      {{"pressure", "--count", "0", "--interval", "20"}, SIGTERM, 143},
      {{"--timeout", "50", "odscan"}, SIGTERM, 143},
  };
  for (const auto& c : cases) {
    const std::string what = c.args.join(' ').toStdString();
    const QString trace = dir.filePath("bus.log");
    std::unique_ptr<QProcess> p(
        StartAndSignal(QStringList{"--channel", "sim:1=TXB", "--trace", trace} + c.args, 3, c.signal));
    ASSERT_TRUE(p->waitForFinished(10000)) << what;
    // QProcess reports a process killed by a signal as CrashExit, so this demands that the program
    // catches the signal and returns the status itself.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << what;
    EXPECT_EQ(p->exitCode(), c.exitCode) << what;
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_TRUE(out.endsWith('\n')) << what << ": the last line is whole";
    // Every frame up to the signal is in the trace: as many answers as requests, each line whole.
    const QStringList lines = FileLines(trace);
    ASSERT_GE(lines.size(), 2) << what;
    for (const QString& line : lines)
      EXPECT_TRUE(line.endsWith(" T") || line.endsWith(" R")) << line.toStdString();
  }
}

TEST(CliConventions, TheBusServerRecordsTheServedBus) {
  QTemporaryDir dir;
  const QString trace = dir.filePath("served.log");
  const QString channel = FreeVirtualChannel();
  QProcess server;
  server.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
               {"sim", "serve", "--channel", channel, "--devices", "7=FOREIGN", "--trace", trace});
  // waitForReadyRead watches the current read channel, and the server announces itself on stderr.
  // Without this switch the wait would not see the announcement, and the client must not start
  // before it.
  server.setReadChannel(QProcess::StandardError);
  ASSERT_TRUE(server.waitForReadyRead(10000));  // "serving ..."
  const CliRun r = RunCli({"--channel", channel, "--node", "7", "sdo", "read", "1018", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The trace is read after the server has ended, so its lines are complete by then.
  server.write("quit\n");
  ASSERT_TRUE(server.waitForFinished(5000));
  const QStringList lines = FileLines(trace);
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  // Directions are seen from the server: the client's request arrives (R), its own node's answer
  // goes out (T). 607 and 587 are the SDO identifiers 600 and 580 plus node 7. The index is sent
  // low byte first, so 18 10 01 is 1018 sub 1, and 23 01 00 00 is 123 hex.
  EXPECT_TRUE(lines[0].endsWith(" 607#4018100100000000 R")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" 587#4318100123010000 T")) << lines[1].toStdString();
}

}  // namespace

namespace {

TEST(CliMonitor, ListsTheFramesOfTheBusAsCandumpOrDecoded) {
  ServedBus bus(QStringLiteral("7=FOREIGN"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  for (const bool decode : {false, true}) {
    // Two frames are one request and its answer, after which the monitor ends by itself; the
    // duration bounds the listing if they do not come.
    QStringList args{"--lang", "en", "--channel", bus.channel, "monitor", "--count", "2", "--duration", "20"};
    if (decode) args << "--decode";
    QProcess monitor;
    monitor.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), args);
    ASSERT_TRUE(monitor.waitForStarted());
    // Another program's exchange on the shared bus, until the monitor has seen it.
    for (int i = 0; i < 80 && !monitor.waitForFinished(250); ++i)
      bus.run({"--node", "7", "sdo", "read", "1018", "1"});
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended, which the loop above usually leaves behind.
    ASSERT_TRUE(monitor.state() == QProcess::NotRunning || monitor.waitForFinished(5000));
    EXPECT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(monitor.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    if (decode) {
      EXPECT_TRUE(lines[0].contains("SDO read request, node 7: 1018/01")) << lines[0].toStdString();
    } else {
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d+\\.\\d{6}\\) can0 607#4018100100000000 R$"))
                      .match(lines[0])
                      .hasMatch())
          << lines[0].toStdString();
      // Both frames carry R here, the answer included, because the monitor sent neither of them.
      EXPECT_TRUE(lines[1].endsWith(" can0 587#4318100123010000 R")) << lines[1].toStdString();
    }
  }
  // Ctrl-C ends an endless listing with the status of SIGINT.
  QProcess endless;
  // With neither --count nor --duration the listing goes on until the signal.
  endless.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"), {"--channel", bus.channel, "monitor"});
  ASSERT_TRUE(endless.waitForStarted());
  // Once it lists a frame it is running (its Ctrl-C handling too), however long its start took.
  for (int i = 0; i < 40 && !endless.waitForReadyRead(250); ++i)
    bus.run({"--node", "7", "sdo", "read", "1018", "1"});
  ASSERT_GT(endless.bytesAvailable(), 0) << "the monitor listed no frame";
  ::kill(pid_t(endless.processId()), SIGINT);
  ASSERT_TRUE(endless.waitForFinished(5000));
  EXPECT_EQ(endless.exitCode(), 130);
}

}  // namespace
