// What a script must not be misled by: special files in place of output files, inputs that never end,
// a bus trace that cannot be written, a node lost during a scan, an empty bus, a failing customer test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

// Puts the command line into conditions that could hang it, truncate its output or make a failure
// look like success, and judges each run by exit code and message together. Most cases go through
// RunCli on the simulated bus in kBus; the runs that need a shell limit or a fault injected midway
// start the process with QProcess instead. In these cases exit code 2 marks arguments that were
// rejected and 1 a run that failed, so the two must not be swapped.
const QString kBus = QStringLiteral("sim:1=TXB");

// lstat does not follow a symbolic link, so only a FIFO at the path itself counts. A path that no
// longer exists gives false as well, which makes a deleted FIFO fail the caller's check.
bool IsFifo(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(CliFaults, OutputFilesNeverReplaceASpecialFile) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const auto image = TestFirmware();
  const QString hex = dir.filePath("fw.hex");
  // The input holds 0x400 valid bytes, so the hex cases can fail only because of their output.
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image.data(), 0x400)));
  // The cases that write to the FIFO share one, so a run that replaced it would also fail the
  // cases after it. Nobody reads from it: a command that simply opened it for writing would block
  // instead of reporting an error.
  const QStringList cases[] = {
      {"hex", hex, "--bin", fifo},
      {"diag", "--out", fifo},
      {"odscan", "--ranges", "1018", "--out", fifo},
      {"odscan", "--ranges", "1018", "--eds", fifo},
      {"eeprom", "read", "--out", fifo},
      {"--trace", fifo, "info"},
      {"hex", hex, "--bin", "/dev/null"},
  };
  for (const QStringList& args : cases) {
    const std::string what = args.join(' ').toStdString();
    const CliRun r = RunCli(QStringList{"--lang", "en", "--channel", kBus} + args, 10000);
    EXPECT_EQ(r.exitCode, 1) << what << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("is not a regular file")) << what << "\n" << r.err.toStdString();
    // Writing a temporary file and renaming it over the target would succeed on a FIFO and leave a
    // regular file there. The message alone would not show that.
    EXPECT_TRUE(IsFifo(fifo)) << what;
  }
  // /dev/null is a character device, for which isFile is false; a regular file put in its place
  // would make it true.
  EXPECT_FALSE(QFileInfo("/dev/null").isFile());
}

TEST(CliFaults, ADumpFileIsReadBoundedAndOnlyFromARegularFile) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = dir.filePath("big.mch");
  {
    // The inner scope closes the file, so its buffered data is on disk before the command reads
    // it.
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 30000 lines of 4 bytes make 120000 bytes, well over the limit of 65536 that the message
    // names.
    for (int i = 0; i < 30000; ++i) f.write("FF\r\n");
  }
  const struct {
    QString file;
    const char* reason;
  } cases[] = {{"/dev/zero", "is not a regular file"},
               {fifo, "is not a regular file"},
               {big, "more than 65536 bytes"}};
  for (const auto& c : cases) {
    // A read that never ends (/dev/zero, a pipe nobody writes) would show as "timed out".
    const CliRun r = RunCli({"--lang", "en", "--channel", kBus, "eeprom", "write", c.file});
    EXPECT_EQ(r.exitCode, 1) << c.file.toStdString() << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
  }
}

TEST(CliFaults, ABusTraceThatCannotBeWrittenFailsTheRun) {
  QTemporaryDir dir;
  const QString trace = dir.filePath("bus.log");
  // A file-size limit far below what a search of the bus records.
  QProcess p;
  // The shell takes the program path as $0 and the rest as "$@", so no argument needs quoting
  // again. The ignored XFSZ signal stays ignored across exec: a write past the limit then returns
  // an error instead of killing the process. Because exec replaces the shell, the exit code read
  // below is that of sendaro-cli.
  p.start(
      QStringLiteral("/bin/sh"),
      {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"", QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
       "--json", "--lang", "en", "--channel", kBus, "--trace", trace, "scan", "--scan-timeout", "5"});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 1);
  const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  // Only the last line is parsed, so other reports may come before the error object.
  const QJsonObject error = QJsonDocument::fromJson(lines.last().toUtf8()).object();
  EXPECT_EQ(error["exitCode"].toInt(), 1);
  EXPECT_TRUE(error["text"].toString().startsWith("The bus trace cannot be written"))
      << lines.last().toStdString();
}

TEST(CliFaults, TheTimedSimulationIsAChannelOfEveryCommand) {
  const CliRun r = RunCli({"--channel", "sim:timed;1=TXB", "sdo", "read", "1018", "2"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("HEX:")) << r.out.toStdString();
}

TEST(CliFaults, AScanThatLosesItsNodeFailsAndSaysWhere) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  QProcess scan;
  // The short timeout keeps the wait for the silenced node brief.
  scan.start(QStringLiteral(SENDARO_BIN_DIR "/sendaro-cli"),
             {"--lang", "en", "--timeout", "50", "--channel", bus.channel, "odscan"});
  // The node goes silent once the scan is under way.
  ASSERT_TRUE(scan.waitForReadyRead(10000));
  // The fault must come after the first output. Set earlier, it could make the command fail before
  // the scan starts, and the message with the index would never be reached.
  bus.control("fault 1 silent");
  ASSERT_TRUE(scan.waitForFinished(30000));
  EXPECT_EQ(scan.exitCode(), 1);
  const QString out = QString::fromUtf8(scan.readAllStandardOutput());
  const QString err = QString::fromUtf8(scan.readAllStandardError());
  EXPECT_FALSE(out.contains("Scan abgeschlossen")) << out.toStdString();
  EXPECT_TRUE(err.contains("Node 1 stopped answering (at index 0x")) << err.toStdString();
}

TEST(CliFaults, EmptyResultsAndFailuresSayWhy) {
  // Each case runs once in plain text and once with --json, and both must give the same exit code
  // and reason. The scan stops at node 5 while the only device is node 7, so nothing answers. The
  // numbers of can send are hexadecimal: 100 is 256, one more than a byte holds, and 800 is one
  // more than 7FF, the highest 11-bit identifier.
  const struct {
    QStringList args;
    int exitCode;
    const char* text;
  } cases[] = {
      {{"--channel", "sim:7=FOREIGN", "scan", "--to", "5", "--scan-timeout", "10"}, 1, "No node answered"},
      {{"--channel", kBus, "flash", ""}, 2, "an empty argument"},
      {{"--channel", kBus, "lanter"}, 1, "Programming is faulty!"},
      {{"--channel", kBus, "--node", "0", "info"}, 2, "goes only with nmt"},
      {{"--channel", kBus, "can", "send", "12#11"}, 2, "FRAME: \"12#11\" is not a CAN frame"},
      {{"--channel", kBus, "can", "send", "123", "100"}, 2, "BYTE 1: \"100\" is not a byte"},
      {{"--channel", kBus, "can", "send", "800"}, 2, "ID: \"800\" is not a standard identifier"},
  };
  for (const auto& c : cases) {
    const std::string what = c.args.join(' ').toStdString();
    const CliRun plain = RunCli(QStringList{"--lang", "en"} + c.args);
    EXPECT_EQ(plain.exitCode, c.exitCode) << what << "\n" << plain.err.toStdString();
    EXPECT_TRUE(plain.err.contains(c.text)) << what << "\n" << plain.err.toStdString();
    const CliRun json = RunCli(QStringList{"--json", "--lang", "en"} + c.args);
    EXPECT_EQ(json.exitCode, c.exitCode) << what;
    const QStringList lines = json.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << what;
    const QJsonObject error = QJsonDocument::fromJson(lines.last().toUtf8()).object();
    EXPECT_TRUE(error["text"].toString().contains(c.text)) << what << "\n" << json.err.toStdString();
  }
}

}  // namespace
