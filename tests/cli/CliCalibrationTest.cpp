// offset, zero, dates and adjust-reset on the simulated demo bus.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliTestSupport.h"

namespace {

// Runs the calibration commands of sendaro-cli through RunCli and checks exit status, stdout and
// stderr. Output asked for with --json goes through Json and is compared as a whole object, so a
// missing or additional key fails just as a wrong value does. Without --json the printed sentence
// itself is compared, in the language the run uses.
QJsonObject Json(const QString& line) {
  return QJsonDocument::fromJson(line.trimmed().toUtf8()).object();
}

TEST(CliCalibration, OffsetReadWriteAndStoreAnswer) {
  CliRun r = RunCli({"--node", "1", "--json", "offset", "--unit", "psi"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Json(r.out), (QJsonObject{{"node", 1}, {"value", 0.0}, {"unit", "psi"}, {"text", "0.00"}}));

  // A decimal comma is accepted on input, while the JSON carries the number 7.25. The question
  // about storing is expected on stderr, which leaves stdout as one parsable object.
  r = RunCli({"--node", "2", "--json", "offset", "7,25", "--unit", "psi"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Json(r.out),
            (QJsonObject{{"node", 2}, {"ok", true}, {"value", 7.25}, {"unit", "psi"}, {"stored", true}}));
  EXPECT_TRUE(r.err.contains("Do you want to store the settings"));

  r = RunCli({"--node", "3", "--lang", "de", "offset", "-0.1", "--no-store"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "Die Nullpunktkorrektur wurde geschrieben. Die Änderungen wurden verworfen.");

  r = RunCli({"--node", "2", "zero"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "Auto zero was done. The changes were stored.");
}

TEST(CliCalibration, DatesPerType) {
  // Nodes with day false keep month and year alone, so 2015-03-15 reads back as 2015-03-01. Node 1
  // answers without a next date although one is passed. Input may be ISO or day.month.year, even
  // mixed in one command: 07.09.2031 becomes 2031-09-07.
  const struct {
    const char* node;
    const char* last;
    const char* next;
    QJsonObject read;
  } cases[] = {
      {"1", "2015-03-15", "2016-03-15", {{"node", 1}, {"last", "2015-03-15"}, {"day", true}, {"ok", true}}},
      {"2",
       "15.03.2015",
       "15.03.2016",
       {{"node", 2}, {"last", "2015-03-01"}, {"next", "2016-03-01"}, {"day", false}, {"ok", true}}},
      {"3",
       "2030-01-02",
       "07.09.2031",
       {{"node", 3}, {"last", "2030-01-02"}, {"next", "2031-09-07"}, {"day", true}, {"ok", true}}},
      {"4",
       "2020-07-09",
       "2021-08-10",
       {{"node", 4}, {"last", "2020-07-01"}, {"next", "2021-08-01"}, {"day", false}, {"ok", true}}},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli({"--node", c.node, "--json", "dates", "--last", c.last, "--next", c.next});
    ASSERT_EQ(r.exitCode, 0) << c.node << r.err.toStdString();
    EXPECT_EQ(Json(r.out), c.read) << c.node;
  }
  // The dates written to node 2 in the loop do not show here: this run reads 2024-03-01 again, so
  // a test cannot build on what an earlier RunCli wrote.
  const CliRun r = RunCli({"--node", "2", "dates"});
  EXPECT_EQ(r.out.trimmed(), "Last Calibration Date: 2024-03-01\tNext Calibration Date: 2025-03-01");
}

TEST(CliCalibration, AdjustResetAndFailures) {
  CliRun r = RunCli({"--node", "3", "adjust-reset"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), "The customer adjustment was reset.");

  // Status 1 stands for a command the node refuses or does not answer, status 2 for arguments that
  // are wrong in themselves. 2024-02-30 has the right form but is no calendar day, so it belongs
  // to the second group.
  const struct {
    QStringList args;
    int exitCode;
    const char* err;
  } failures[] = {
      {{"--node", "4", "offset"}, 1, "This instrument doesn´t support calibration functions!"},
      {{"--node", "4", "zero"}, 1, "This instrument doesn´t support calibration functions!"},
      {{"--node", "7", "adjust-reset"}, 1, "of the selected node is not supported!"},
      {{"--node", "9", "--timeout", "30", "dates"}, 1, "ID 9"},
      {{"--node", "1", "offset", "--unit", "torr"}, 2, "--unit must be one of"},
      {{"--node", "1", "offset", "abc"}, 2, "VALUE must be a number"},
      {{"--node", "1", "dates", "--last", "2024-01-01"}, 2, "--last and --next go together"},
      {{"--node", "1", "dates", "--last", "2024-02-30", "--next", "2025-01-01"}, 2, "--last must be a date"},
  };
  for (const auto& f : failures) {
    r = RunCli(f.args);
    EXPECT_EQ(r.exitCode, f.exitCode) << f.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(f.err))) << r.err.toStdString();
  }
}

}  // namespace
