// sendaro-cli scan, info, pressure, store and restore, end to end against the simulation.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"

namespace {

// Runs the device commands against one simulated bus and compares their output with what this
// device list sets up. RunDev puts the list and a long time-out before the arguments of a test, so
// the expected numbers below come from here: change a node and the scan, info and pressure checks
// change with it. Node 7 answers but is no supported instrument, and node 8 is left out on purpose
// for the tests that look for an absent node.
const QString kBus = QStringLiteral(
    "sim:3=TXB,serial=42,pressure=2.5;4=TXAV1;7=FOREIGN;9=M7X,unit=psi,range=0..100,pressure=1;"
    "11=TXB,unit=kg,range=0..1000");

// Time-outs far beyond the simulation's answers, so that a busy machine cannot turn an answer into a
// time-out; only absent nodes wait them out.
CliRun RunDev(const QStringList& args) {
  return RunCli(QStringList{"--timeout", "1000", "--channel", kBus} + args);
}

TEST(CliDevice, ScanPrintsTheSearchGrid) {
  const CliRun r = RunDev({"scan", "--scan-timeout", "1000"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
  // The serial number in the fourth column is compared for node 3, where the list sets it to 42.
  // The other instruments have none set, so their lines are compared up to the range.
  EXPECT_EQ(lines[0].section('\t', 0, 3), "3\tTX-B\t0.000 .. 10.000 bar\t42");
  EXPECT_EQ(lines[1].section('\t', 0, 2), "4\tTX-A\t0.000 .. 10.000 bar");
  EXPECT_EQ(lines[2], "7\tUnknown\t\t\t");
  EXPECT_EQ(lines[3].section('\t', 0, 2), "9\tM-7*\t0.00 .. 100.00 psi");
  EXPECT_EQ(lines[4].section('\t', 0, 2), "11\tTX-B\t0.0 .. 1000.0 kg");

  // Both limits lie between nodes, so of 4, 7 and 9 just node 7 is left.
  const CliRun part = RunDev({"scan", "--from", "5", "--to", "8", "--scan-timeout", "1000"});
  EXPECT_EQ(part.exitCode, 0);
  EXPECT_EQ(part.out, "7\tUnknown\t\t\t\n");
}

TEST(CliDevice, InfoInBothLanguages) {
  CliRun r = RunDev({"--node", "3", "--lang", "en", "info"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QStringList lines = r.out.split('\n');
  ASSERT_GE(lines.size(), 7);
  EXPECT_EQ(lines[0], "ORNA Pressure Transmitter TX-B found");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "NodeID : 3");
  EXPECT_EQ(lines[4], "S#:42");
  EXPECT_EQ(lines[6], "Pressure range: 0.000 .. 10.000 bar (0.000 .. 10.000 bar)");

  r = RunDev({"--node", "9", "--lang", "de", "info"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  lines = r.out.split('\n');
  EXPECT_EQ(lines[0], "ORNA Drucktransmitter M-7* gefunden");
  EXPECT_EQ(lines[2], "Node-ID : 9");
  EXPECT_EQ(lines[4], "S# :7000009");
  // The range is shown in the instrument's unit and again in bar: 100 psi times 0.0689476 is
  // 6.8948 bar.
  EXPECT_EQ(lines[6], "Druckbereich : 0.00 .. 100.00 psi (0.0000 .. 6.8948 bar)");

  // The first-generation TX-A is told that it has no calibration functions.
  r = RunDev({"--node", "4", "--lang", "en", "info"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err.trimmed(), "This instrument doesn´t support calibration functions!");
}

TEST(CliDevice, ConnectFailures) {
  // The messages are compared whole and letter by letter, so a change to their wording or spelling
  // in the program has to be made here too. A node that answers but is not supported and one that
  // is absent both end with status 1.
  const struct {
    QStringList args;
    QString err;
  } cases[] = {
      {{"--node", "7", "--lang", "en", "info"}, "Maunfacturer of the selected node is not supported!"},
      {{"--node", "8", "--lang", "en", "info"}, "Can´t find node with ID 8"},
      {{"--node", "8", "--lang", "de", "pressure"}, "Kann den Knoten nicht finden mit ID 8"},
      {{"--node", "8", "--lang", "en", "store"}, "Can´t find node with ID 8"},
      {{"--node", "7", "--lang", "en", "restore"}, "Maunfacturer of the selected node is not supported!"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunDev(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.err.trimmed(), c.err) << c.args.join(' ').toStdString();
  }
}

TEST(CliDevice, PressureInTheChosenUnit) {
  CliRun r = RunDev({"--node", "3", "pressure", "--count", "2", "--interval", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "2.500 bar\n2.500 bar\n");
  // 2.5 bar is 250000 Pa, printed without decimals.
  r = RunDev({"--node", "3", "pressure", "--unit", "Pa"});
  EXPECT_EQ(r.out, "250000 Pa\n");
  r = RunDev({"--node", "9", "pressure", "--unit", "bar"});
  // The simulated pressure is given in bar even for an instrument set to psi: pressure=1 reads
  // 1.0000 bar, where 1 psi would have read 0.0689.
  EXPECT_EQ(r.out, "1.0000 bar\n") << r.err.toStdString();
  // Node 11 measures in kg and the list gives it no pressure, so the unit is checked and not the
  // number.
  r = RunDev({"--node", "11", "pressure"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.endsWith(" kg\n")) << r.out.toStdString();
}

TEST(CliDevice, StoreAndRestore) {
  CliRun r = RunDev({"--node", "3", "--lang", "en", "store"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "Store Parameters succeeded!\n");
  r = RunDev({"--node", "3", "--lang", "de", "restore"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "Wiederherstellen der Werkseinstellungen erfolgreich!\n");
  r = RunDev({"--node", "9", "--lang", "en", "store"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "Store Parameters succeeded!\n");
}

TEST(CliDevice, UsageErrors) {
  // Node IDs run from 1 to 127, so 0 and 128 are the first values outside. The last case names a
  // known unit, but node 11 shows kg, which cannot be converted to bar; that too counts as a usage
  // error.
  for (const QStringList& args :
       {QStringList{"scan", "--from", "0"}, QStringList{"scan", "--to", "128"},
        QStringList{"scan", "--from", "20", "--to", "10"}, QStringList{"pressure", "--unit", "furlong"},
        QStringList{"pressure", "--count", "-1"}, QStringList{"info", "extra"},
        QStringList{"--node", "11", "pressure", "--unit", "bar"}}) {
    const CliRun r = RunDev(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
  }
}

}  // namespace
