// eeprom read/write and diag on the simulated bus: the files the pages write, exit codes and usage.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"

namespace {

// Runs eeprom read, eeprom write and diag through RunCli and compares exit codes, output and the
// files left in a temporary folder. The first test sends one dump through a read, a write and a
// JSON read, the second walks a table of failures, and the third counts lines of diagnosis files.
// ReadAll opens without text mode, so CR LF pairs stay countable, and returns an empty array when
// the file cannot be opened, which then fails the count.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CliEeprom, ReadWritesTheDumpFileAndWriteTakesItBack) {
  QTemporaryDir dir;
  const QString dump = dir.filePath(QStringLiteral("1.mch"));
  const QString channel = QStringLiteral("sim:1=TXB,serial=777");
  CliRun r = RunCli({"--channel", channel, "eeprom", "read", "--out", dump});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 256);
  EXPECT_EQ(lines.at(0x81), QStringLiteral("81\t01"));
  const QByteArray file = ReadAll(dump);
  EXPECT_EQ(file.count("\r\n"), 256);
  // Stdout pairs address and value ("81", tab, "01"), while the file holds the bare value between
  // two line ends.
  EXPECT_TRUE(file.contains("\r\n01\r\n"));
  EXPECT_TRUE(r.err.contains(QStringLiteral("256 of 256 cells read.")));

  r = RunCli({"--channel", channel, "--json", "eeprom", "write", dump});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed().toUtf8()).object();
  // One below the 256 lines of the dump, so this is not simply the number of lines taken in.
  EXPECT_EQ(o.value(QStringLiteral("written")).toInt(), 255);

  r = RunCli({"--channel", channel, "--json", "eeprom", "read"});
  ASSERT_EQ(r.exitCode, 0);
  // Stdout holds several objects, which fromJson would reject as one document, so the first line
  // is cut out.
  const QJsonObject first = QJsonDocument::fromJson(r.out.section('\n', 0, 0).toUtf8()).object();
  EXPECT_EQ(first.value(QStringLiteral("cell")).toInt(), 0);
  EXPECT_EQ(first.value(QStringLiteral("text")).toString().size(), 2);
  EXPECT_TRUE(first.value(QStringLiteral("value")).isDouble());
}

TEST(CliEeprom, FailuresAndUsage) {
  QTemporaryDir dir;
  const QString shortFile = dir.filePath(QStringLiteral("short.mch"));
  {
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 100 lines are fewer than the 256 of a full dump; leaving the block closes the file, so the
    // content is on disk before the command reads it.
    f.write(QByteArray("FF\r\n").repeated(100));
  }
  const struct {
    QStringList args;
    int exit;
    QString err;
  } cases[] = {
      {{"eeprom", "write", shortFile}, 1, "End of file!"},
      {{"eeprom", "write", dir.filePath("none.mch")}, 1, "File access error"},
      {{"--node", "7", "eeprom", "read"}, 1, ""},
      {{"--node", "7", "diag", "--out", dir.filePath("d.txt")}, 1, ""},
      {{"eeprom"}, 2, ""},
      {{"eeprom", "erase"}, 2, ""},
      {{"eeprom", "write"}, 2, ""},
      {{"diag"}, 2, ""},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(QStringList{"--timeout", "30"} + c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString() << r.err.toStdString();
    // An empty err is contained in any text, so those rows test the exit code alone.
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
  }
}

TEST(CliEeprom, DiagnosisFileLineCounts) {
  QTemporaryDir dir;
  const struct {
    const char* node;
    int lines;
  } cases[] = {{"1", 268}, {"2", 273}};
  for (const auto& c : cases) {
    const QString path = dir.filePath(QStringLiteral("diag%1.txt").arg(QLatin1String(c.node)));
    const CliRun r = RunCli({"--node", c.node, "diag", "--out", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Diagnosis file saved: ") + path);
    EXPECT_EQ(ReadAll(path).count("\r\n"), c.lines);
  }
}

}  // namespace
