// Tables over the whole command line: every option given an empty value is a usage error, and every
// command under --json writes nothing but JSON objects, one per line, on both streams.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "CliTestSupport.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

// Drives the command line from two large tables and one served bus. The first table feeds empty
// values to options and arguments and expects exit code 2 in plain and JSON mode; the second runs
// command forms under --json and checks what comes back on both streams against the row's
// expectations. JsonLines does the parsing for all three tests. kBus gives the tables three
// simulated nodes of different types, and rows pick theirs with --node or replace the bus with a
// --channel of their own.
const QString kBus = QStringLiteral("sim:1=TXB;2=TXA,rev=02.00;3=CRVJ1939");

// Every line of a stream as a JSON object; a line that is none fails the test.
QList<QJsonObject> JsonLines(const QString& text, const std::string& what) {
  // The expectation does not stop the loop: a line that fails to parse still adds an empty object,
  // so the size of the list equals the number of non-empty lines. Callers that count objects
  // therefore count lines.
  QList<QJsonObject> objects;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
    EXPECT_TRUE(doc.isObject()) << what << ": not a JSON object: " << line.toStdString();
    objects << doc.object();
  }
  return objects;
}

TEST(CliEveryCommand, AnEmptyValueIsAUsageError) {
  // Both spellings of an empty value are covered, as a separate empty argument ("--node-id", "")
  // and as "--node-id=". Global options appear before the command as well as after it, as with
  // --node and --trace.
  const QStringList cases[] = {
      {"--channel", ""},
      {"--hardware", ""},
      {"--bitrate", ""},
      {"--timeout", ""},
      {"--node", ""},
      {"--lang", ""},
      {"--trace", ""},
      {"--trace=", "info"},
      {"info", "--node", ""},
      {"info", "--trace", ""},
      {"scan", "--from", ""},
      {"scan", "--to", ""},
      {"scan", "--scan-timeout", ""},
      {"pressure", "--unit", ""},
      {"pressure", "--count", ""},
      {"pressure", "--interval", ""},
      {"sdo", "read", "1018", ""},
      {"sdo", "write", "1017", "0", "5", "--len", ""},
      {"sdo", "write", "1017", "0", ""},
      {"config", "--node-id", ""},
      {"config", "--node-id="},
      {"config", "--bitrate", ""},
      {"pdo", "--event-timer", ""},
      {"pdo", "--type", ""},
      {"filter", "--cutoff", ""},
      {"offset", ""},
      {"offset", "--unit", ""},
      {"dates", "--last", "", "--next", ""},
      {"hex", ""},
      {"hex", "fw.hex", "--bin", ""},
      {"flash", ""},
      {"eeprom", "read", "--out", ""},
      {"eeprom", "write", ""},
      {"eeprom", "write-list", ""},
      {"odscan", "--ranges", ""},
      {"odscan", "--out", ""},
      {"odscan", "--eds", ""},
      {"diag", "--out", ""},
      {"can", "send", ""},
      {"can", "send", "123", ""},
      {"lss", "selective", "1", "2", "3", ""},
      {"nmt", ""},
      {"sim", "serve", "--devices", ""},
      {"sim", "serve", "--channel", ""},
      {"monitor", "--count", ""},
      {"monitor", "--duration", ""},
      {"monitor", "--filter", ""},
      {"wait-node", "--timeout", ""},
      {"sdo", "read", "--list", ""},
  };
  for (const QStringList& args : cases) {
    const std::string what = args.join(QLatin1Char(' ')).toStdString();
    // The valid channel stands before the row's arguments, so a row such as "--channel", "" gives
    // the option a second time, and the empty one must still be refused.
    const CliRun plain = RunCli(QStringList{"--lang", "en", "--channel", kBus} + args);
    EXPECT_EQ(plain.exitCode, 2) << what << "\n" << plain.err.toStdString();
    EXPECT_TRUE(plain.out.isEmpty()) << what;
    EXPECT_TRUE(plain.err.contains("sendaro-cli:")) << what << "\n" << plain.err.toStdString();

    // No channel is given here, unlike in the plain run; the result must be a usage error all the
    // same.
    const CliRun json = RunCli(QStringList{"--json", "--lang", "en"} + args);
    EXPECT_EQ(json.exitCode, 2) << what;
    const auto errors = JsonLines(json.err, what);
    // Exactly one line is wanted, so a second message for the same mistake fails too. It has to be
    // an ASSERT because errors[0] is read next and the list may be empty.
    ASSERT_EQ(errors.size(), 1) << what << "\n" << json.err.toStdString();
    EXPECT_EQ(errors[0]["exitCode"].toInt(), 2) << what;
  }
}

// The JSON contract of the README over every command form: both streams parse line by line, each object on
// stdout has exactly one of the documented key sets, an acting command ends with "ok": true, times are
// ISO 8601 with microseconds, and a failure carries its codes.
TEST(CliEveryCommand, TheJsonContractOfEveryCommandForm) {
  QTemporaryDir dir;
  const auto image = TestFirmware();
  const QString hex = dir.filePath("fw.hex");
  // The files made here are inputs of table rows: fw.hex for hex and flash, unmarked.hex for the
  // flash that must fail, and the dump for eeprom write. An ASSERT stops the test if one cannot be
  // made, since those rows would then fail for the wrong reason.
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image.data(), 0x400)));
  const auto unmarked = TestFirmware(0x00);  // an image without the mark a firmware begins with
  const QString badHex = dir.filePath("unmarked.hex");
  ASSERT_TRUE(WriteTextFile(badHex, HexTextOf(unmarked.data(), 0x400)));
  const QString dump = dir.filePath("dump.mch");
  ASSERT_EQ(RunCli({"--channel", kBus, "eeprom", "read", "--out", dump}).exitCode, 0);

  // A settings file whose access codes the devices refuse: writes under a code fail with an SDO abort.
  QTemporaryDir lockedOut;
  // The path below the temporary folder has to be the one the program looks up under
  // XDG_DATA_HOME, which is set to that folder further down. Otherwise the NOPE codes are not
  // found and the locked rows do not fail as expected.
  const QString folder = lockedOut.filePath("Sendaro_CANopen/sendaro");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(WriteTextFile(folder + "/sendaro.ini",
                            "[Access_Codes]\nConfigurationAccessCode=NOPE\nMemoryAccessCode=NOPE\n"
                            "CalibrationAccessCode=NOPE\n"));
  QProcessEnvironment wrongCodes = FastEnvironment();
  wrongCodes.insert(QStringLiteral("XDG_DATA_HOME"), lockedOut.path());

  using Keys = QStringList;
  // Shared by the sdo read rows. The order of names in a key set is free, because both sides are
  // sorted before they are compared.
  const Keys sdoRead{"node", "index", "subindex", "hex", "uint32", "int32", "float", "string"};
  const struct {
    QStringList args;
    int exitCode;
    // An object must match one of these sets completely; a missing key fails as much as an extra
    // one. An empty list means that stdout may hold no object at all, as for the rows with node 9.
    QList<Keys> keys;     // the key sets an object on stdout may have
    // Looked at only when the row expects exit code 0, so failing rows leave it false.
    bool acts;            // the last object on stdout carries "ok": true
    // Demands a resultCode that is not null. Rows that fail for other reasons, such as an unknown
    // command, leave it false.
    bool device = false;  // a failure is a failed device access, with its result code
    // Also pins the code of the refused access, so a locked row must fail at the access code and
    // not at some other step.
    bool locked = false;  // run with the access codes the devices refuse
  } cases[] = {
      {{"scan", "--scan-timeout", "1000"},  // present nodes answer well within it
       0,
       {{"node", "type", "range", "serialNumber", "productCode"}},
       false},
      {{"info"},
       0,
       {{"node", "vendor", "type", "found", "productCode", "serialNumber", "revision", "unit",
         "unitIsPressure", "rangeStart", "rangeEnd", "range", "rangeStartBar", "rangeEndBar"}},
       false},
      {{"wait-node", "--timeout", "5"}, 0, {{"node", "ok", "vendorId"}}, true},
      {{"pressure", "--count", "2", "--interval", "0"},
       0,
       {{"node", "time", "value", "unit", "text", "bar"}},
       false},
      {{"sdo", "read", "1018", "1"}, 0, {sdoRead}, false},
      {{"sdo", "read", "1018", "1", "1018", "2"}, 0, {sdoRead}, false},
      {{"sdo", "read", "1018", "1", "5FFF", "0"}, 1, {sdoRead}, false, true},
      {{"sdo", "write", "1017", "0", "0"}, 0, {{"node", "index", "subindex", "hex", "ok"}}, true},
      {{"nmt", "start"}, 0, {{"node", "ok", "nmt"}}, true},
      {{"--node", "0", "nmt", "preop"}, 0, {{"node", "ok", "nmt"}}, true},
      {{"store"}, 0, {{"node", "ok", "text"}}, true},
      {{"restore"}, 0, {{"node", "ok", "text"}}, true},
      {{"config"}, 0, {{"node", "bitrate", "bitrateText"}}, false},
      {{"config", "--bitrate", "4"}, 0, {{"node", "bitrate", "bitrateText", "ok"}}, true},
      {{"pdo"}, 0, {{"node", "transmissionType", "eventTimerMs", "autoOperational"}}, false},
      {{"pdo", "--event-timer", "500"},
       0,
       {{"node", "transmissionType", "eventTimerMs", "autoOperational", "ok"}},
       true},
      {{"--node", "2", "filter"}, 0, {{"node", "on", "cutoffHz"}}, false},
      {{"--node", "2", "filter", "--on"}, 0, {{"node", "on", "cutoffHz", "ok"}}, true},
      {{"offset"}, 0, {{"node", "value", "unit", "text"}}, false},
      {{"offset", "0.1"}, 0, {{"node", "ok", "value", "unit", "stored"}}, true},
      {{"zero"}, 0, {{"node", "ok", "stored"}}, true},
      {{"dates"}, 0, {{"node", "last", "next", "day"}, {"node", "last", "day"}}, false},
      {{"--node", "2", "dates", "--last", "2026-01-01", "--next", "2027-01-01"},
       0,
       {{"node", "last", "next", "day", "ok"}},
       true},
      {{"adjust-reset"}, 0, {{"node", "ok"}}, true},
      {{"hex", hex}, 0, {{"file", "bytes", "firstByte"}}, false},
      {{"hex", hex, "--listing", "--bin", dir.filePath("fw.bin")},
       0,
       {{"address", "byte"}, {"file", "bytes", "firstByte", "bin"}},
       false},
      {{"flash", hex}, 0, {{"node", "time", "text"}, {"node", "ok"}}, true},
      {{"flash", badHex}, 1, {{"node", "time", "text"}}, false},
      {{"eeprom", "read", "--out", dir.filePath("out.mch")}, 0, {{"node", "cell", "value", "text"}}, false},
      {{"eeprom", "write", dump}, 0, {{"node", "ok", "written", "cells"}}, true},
      {{"eeprom", "write-list", "C0=5A"}, 0, {{"node", "ok", "written"}}, true},
      {{"odscan", "--ranges", "1000-1018", "--aborts", "--out", dir.filePath("s.txt"), "--eds",
        dir.filePath("s.eds")},
       0,
       {{"node", "index", "subindex", "size", "hex", "uint32", "int32", "float", "string"},
        {"node", "index", "subindex", "resultCode", "abortCode", "text"}},
       false},
      {{"diag", "--out", dir.filePath("diag.txt")}, 0, {{"node", "ok", "file", "lines"}}, true},
      {{"lss", "identity"},
       0,
       {{"node", "vendorId", "productCode", "revisionNumber", "serialNumber"}},
       false},
      {{"lss", "global", "operation"}, 0, {{"node", "ok", "lss", "mode"}}, true},
      {{"--channel", "sim:1=TXB,serial=3000000000", "lss", "selective", "741", "2100", "65541", "$B2D05E00"},
       0,
       {{"node", "ok", "lss", "wrongAnswers", "wrongFrames"}},
       true},
      {{"can", "send", "123#1122"}, 0, {{"ok", "frame"}}, true},
      {{"can", "status"}, 0, {{"status", "text"}}, false},
      {{"--node", "3", "j1939-service"}, 0, {{"node", "ok", "hex", "uint32"}}, true},
      {{"lanter"}, 1, {{"node", "ok", "lines"}}, false},
      {{"--node", "9", "--timeout", "20", "info"}, 1, {}, false, true},
      {{"--node", "9", "--timeout", "20", "sdo", "read", "1018", "1"}, 1, {}, false, true},
      {{"--node", "9", "--timeout", "20", "wait-node", "--timeout", "1"}, 1, {}, false, true},
      {{"--channel", "sim:7=FOREIGN", "scan", "--from", "1", "--to", "3", "--scan-timeout", "20"},
       1,
       {},
       false},
      {{"monitor", "--count", "3", "--duration", "0.3"},
       0,
       {{"time", "frame", "id", "extended", "remote", "direction", "text"}},
       false},
      // Device failures inside the adjustment steps, whose texts say only what failed: the codes of the
      // access that failed go with them.
      {{"--node", "2", "offset", "0.1"}, 1, {}, false, true, true},
      {{"--node", "2", "zero"}, 1, {}, false, true, true},
      {{"--node", "2", "dates", "--last", "2026-01-01", "--next", "2027-01-01"}, 1, {}, false, true, true},
      {{"--node", "2", "scale", "--low", "0:0", "--high", "16:16"}, 1, {}, false, true, true},
      {{"--channel", "sim:3=M7X", "--node", "3", "adjust-reset"}, 1, {}, false, true, true},
      {{"--channel", "sim:3=M7X", "--node", "3", "dates", "--last", "2026-01-01", "--next", "2027-01-01"},
       1,
       {},
       false,
       true,
       true},
      {{"--channel", "sim:3=M7X", "--node", "3", "config", "--node-id", "9"}, 1, {}, false, true, true},
      {{"--channel", "sim:1=TXB,abort=0x06010000", "lanter"}, 1, {{"node", "ok", "lines"}}, false, true},
      {{"--help"}, 0, {{"help"}}, false},
      {{"sdo", "--help"}, 0, {{"help"}}, false},
      {{"-h"}, 0, {{"help"}}, false},
      {{"--version"}, 0, {{"program", "version"}}, false},
      {{}, 2, {}, false},
      {{"frobnicate"}, 2, {}, false},
  };
  // Anchored at both ends: exactly six decimals and a closing Z, so a time in milliseconds or with
  // a numeric offset does not match.
  const QRegularExpression isoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z$"));
  for (const auto& c : cases) {
    const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
    // A row with its own --channel gives the option twice and relies on the later one. The lss
    // selective row shows it: it selects serial number $B2D05E00, which is 3000000000, the serial
    // set in that row's channel. That number lies above 2147483647, so it also needs unsigned
    // handling. German is chosen for the whole table, while the JSON keys must stay the same.
    const CliRun r = RunCli(QStringList{"--json", "--lang", "de", "--channel", kBus} + c.args, 30000, {},
                            c.locked ? wrongCodes : QProcessEnvironment());
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.toStdString();
    const auto out = JsonLines(r.out, what);
    for (const QJsonObject& o : out) {
      Keys keys = o.keys();
      keys.sort();
      // The lambda takes its set by value because it sorts it and the table is const. For example
      // {"node", "ok", "nmt"} becomes nmt, node, ok, the order the object's keys are in after
      // their own sort. With an empty list any_of is false, so any object on stdout fails the row.
      const bool documented = std::any_of(c.keys.begin(), c.keys.end(), [&keys](Keys k) {
        k.sort();
        return k == keys;
      });
      EXPECT_TRUE(documented) << what << ": "
                              << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
      if (o.contains("time")) {
        EXPECT_TRUE(isoTime.match(o["time"].toString()).hasMatch())
            << what << ": " << o["time"].toString().toStdString();
      }
    }
    // Only the last object has to carry the confirmation, since others may come before it: flash
    // prints objects with node, time and text and then one with node and ok. The ASSERT guards the
    // call of last() on an empty list.
    if (c.acts && c.exitCode == 0) {
      ASSERT_FALSE(out.isEmpty()) << what;
      // Compared as a JSON value, so the string "true" or the number 1 would not pass.
      EXPECT_EQ(out.last()["ok"], QJsonValue(true)) << what;
    }
    const auto err = JsonLines(r.err, what);
    for (const QJsonObject& e : err) {
      // Stderr may also carry objects that do not report a failure; those without an exitCode need
      // only be valid JSON.
      if (!e.contains("exitCode")) continue;
      EXPECT_TRUE(e.contains("resultCode") && e.contains("text")) << what;
      // toInt gives 0 for a null resultCode, so such a failure needs neither of the two codes
      // below: 1 calls for an abortCode, 2 for a driverCode.
      if (e["resultCode"].toInt() == 1) {
        EXPECT_TRUE(e.contains("abortCode")) << what;
      }
      if (e["resultCode"].toInt() == 2) {
        EXPECT_TRUE(e.contains("driverCode")) << what;
      }
      if (c.device) {
        // For a missing key the value would be undefined, which isNull does not report; the check
        // for resultCode above covers that case.
        EXPECT_FALSE(e["resultCode"].isNull())
            << what << ": " << QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString();
      }
      if (c.locked) {
        EXPECT_EQ(e["resultCode"], QJsonValue(1)) << what;
        EXPECT_EQ(e["abortCode"], QJsonValue("0x06090030")) << what;  // the refused access code
      }
    }
    if (c.exitCode != 0) {
      ASSERT_FALSE(err.isEmpty()) << what;
      // One matching object is enough, because other messages may stand beside it. An object
      // without exitCode reads as 0 here and cannot match, as this branch handles only non-zero
      // codes.
      EXPECT_TRUE(std::any_of(err.begin(), err.end(), [&c](const QJsonObject& e) {
        return e["exitCode"].toInt() == c.exitCode && !e["text"].toString().isEmpty();
      })) << what;
    }
  }
}

// Checks both ends of the connection: the command's stderr must be completely empty, and the log
// held by ServedBus must be free of the qt.canbus category. The ASSERT on ready comes first, since
// the command needs a bus that is already being served.
TEST(CliEveryCommand, JsonOnAVirtualBusHasNoQtLogLines) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  const CliRun r = bus.run({"--json", "info"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  // Called for the expectation inside it; the returned list is not needed.
  JsonLines(r.out, "info");
  EXPECT_FALSE(bus.log.contains("qt.canbus")) << bus.log.toStdString();
}

}  // namespace
