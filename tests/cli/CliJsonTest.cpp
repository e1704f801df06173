// sendaro-cli --json: every result line is one JSON object with its fields, failures one object on
// stderr; --trace records the run's frames.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "common/TextLanguage.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

// Checks the machine-readable output of the command line: RunJson starts each run with --json and
// English texts, Objects turns a stream into one JSON object per line, and ExpectFields looks for
// the names a script relies on. Results are expected on stdout, failures and flash progress on
// stderr, so the tests parse the two streams separately. Tests check the number of objects before
// indexing into them. The trace test and the language test call RunCli directly, as they need
// plain output or a language other than the one RunJson sets.
CliRun RunJson(const QStringList& args) {
  return RunCli(QStringList{"--json", "--lang", "en"} + args, 30000, {}, FastEnvironment());
}

// Every non-empty line as a JSON object; a line that is not one fails the test.
QList<QJsonObject> Objects(const QString& text) {
  QList<QJsonObject> objects;
  // Skipping empty parts drops the piece after the final line break.
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_TRUE(doc.isObject()) << "not a JSON object: " << line.toStdString();
    // A line that does not parse still adds an empty object. The list keeps one entry per line, so
    // callers that check the size can index it safely and the error shows up at the line that
    // caused it.
    objects << doc.object();
  }
  return objects;
}

void ExpectFields(const QJsonObject& o, const QStringList& fields) {
  // Only presence is checked: a field whose value is null passes, and additional fields are
  // allowed.
  for (const QString& f : fields) EXPECT_TRUE(o.contains(f)) << "missing " << f.toStdString();
}

const QString kDemo = QStringLiteral("sim:1=TXB;2=TXA,rev=02.00;7=FOREIGN");

}  // namespace

TEST(CliJson, ScanRows) {
  // The device list of kDemo holds nodes 1, 2 and 7, so three rows are expected, with the lowest
  // node first and node 7 last.
  const CliRun r = RunJson({"--channel", kDemo, "scan", "--scan-timeout", "1000"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const auto rows = Objects(r.out);
  ASSERT_EQ(rows.size(), 3);
  ExpectFields(rows[0], {"node", "type", "range", "serialNumber", "productCode"});
  EXPECT_EQ(rows[0]["node"].toInt(), 1);
  EXPECT_EQ(rows[0]["type"].toString(), "TX-B");
  EXPECT_EQ(rows[0]["serialNumber"].toInteger(), 2100001);
  EXPECT_EQ(rows[0]["productCode"].toInteger(), 2100);
  EXPECT_EQ(rows[2]["node"].toInt(), 7);
}

TEST(CliJson, InfoFields) {
  const CliRun r = RunJson({"--channel", kDemo, "--node", "1", "info"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const auto o = Objects(r.out);
  ASSERT_EQ(o.size(), 1);
  ExpectFields(o[0], {"node", "vendor", "type", "found", "productCode", "serialNumber", "revision", "unit",
                      "rangeStart", "rangeEnd", "range", "rangeStartBar", "rangeEndBar"});
  EXPECT_EQ(o[0]["type"].toString(), "TX-B");
  EXPECT_EQ(o[0]["serialNumber"].toInteger(), 2100001);
  // The revision is text because a JSON number could not keep the leading zero of 01.05.
  EXPECT_EQ(o[0]["revision"].toString(), "01.05");
  EXPECT_EQ(o[0]["unit"].toString(), "bar");
  EXPECT_DOUBLE_EQ(o[0]["rangeEnd"].toDouble(), 10.0);
}

TEST(CliJson, PressureSamplesWithTimeStamps) {
  const CliRun r =
      RunJson({"--channel", "sim:1=TXB,pressure=2.5", "pressure", "--count", "2", "--interval", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const auto samples = Objects(r.out);
  ASSERT_EQ(samples.size(), 2);
  for (const QJsonObject& s : samples) {
    ExpectFields(s, {"node", "time", "value", "unit", "text", "bar"});
    EXPECT_TRUE(QDateTime::fromString(s["time"].toString(), Qt::ISODateWithMs).isValid());
    // The tolerance leaves room for rounding on the way from the simulated pressure to the printed
    // value.
    EXPECT_NEAR(s["value"].toDouble(), 2.5, 0.01);
    EXPECT_EQ(s["unit"].toString(), "bar");
  }
}

// bar is a pressure's: a device that measures a force or a mass gives null, never a number in bar.
TEST(CliJson, BarOnlyForAPressure) {
  const struct {
    const char* unit;
    bool bar;
  } cases[] = {{"bar", true}, {"psi", true}, {"kN", false}, {"kg", false}};
  for (const auto& c : cases) {
    const CliRun r = RunJson({"--channel", QStringLiteral("sim:1=TXB,pressure=2.5,unit=%1").arg(c.unit),
                              "pressure", "--count", "1"});
    ASSERT_EQ(r.exitCode, 0) << c.unit << r.err.toStdString();
    const auto o = Objects(r.out);
    ASSERT_EQ(o.size(), 1) << c.unit;
    EXPECT_EQ(o[0]["unit"].toString(), QLatin1String(c.unit));
    // Both checks are needed. A missing field reads as undefined, which is neither a number nor
    // null, so leaving out "bar" for kN or kg fails the test just as a number would.
    EXPECT_EQ(o[0]["bar"].isDouble(), c.bar) << c.unit;
    EXPECT_EQ(o[0]["bar"].isNull(), !c.bar) << c.unit;
  }
}

// sdo read and odscan give the same string of the same object's bytes (code page 1252, "." for a byte that
// is no printable character).
TEST(CliJson, SdoReadAndOdscanFormatStringsAlike) {
  const QString bus = QStringLiteral("sim:1=TXB");
  const CliRun scan = RunJson({"--channel", bus, "odscan", "--ranges", "1008,1018"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err.toStdString();
  const auto entries = Objects(scan.out);
  ASSERT_FALSE(entries.isEmpty());
  QStringList pairs;
  // The command takes index and subindex in hexadecimal without a prefix, while the JSON carries
  // plain numbers: 4120 from the scan becomes 1018 here.
  for (const QJsonObject& e : entries)
    pairs << QString::number(e["index"].toInt(), 16) << QString::number(e["subindex"].toInt(), 16);
  // All pairs go into a single run. The answers must come back in the order of the arguments,
  // since the loop below matches entry i of the scan with entry i of the read.
  const CliRun read = RunJson(QStringList{"--channel", bus, "sdo", "read"} + pairs);
  ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
  const auto values = Objects(read.out);
  ASSERT_EQ(values.size(), entries.size());
  for (qsizetype i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(values[i]["index"], entries[i]["index"]);
    EXPECT_EQ(values[i]["subindex"], entries[i]["subindex"]);
    // Each entry put two strings into pairs, so its own pair starts at 2 * i; it is printed to
    // name the object that differs.
    EXPECT_EQ(values[i]["string"], entries[i]["string"]) << pairs.mid(2 * i, 2).join(' ').toStdString();
  }
}

TEST(CliJson, SdoReadAndWrite) {
  const CliRun read = RunJson({"--channel", "sim:7=FOREIGN", "--node", "7", "sdo", "read", "1018", "1"});
  ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
  const auto o = Objects(read.out);
  ASSERT_EQ(o.size(), 1);
  EXPECT_EQ(o[0]["index"].toInt(), 0x1018);
  EXPECT_EQ(o[0]["subindex"].toInt(), 1);
  EXPECT_EQ(o[0]["hex"].toString(), "0x00000123");
  // 0x123 is 256 + 35 = 291. The top bit is clear, so the signed and unsigned readings agree; a
  // value from 0x80000000 up would make them differ.
  EXPECT_EQ(o[0]["uint32"].toInteger(), 291);
  EXPECT_EQ(o[0]["int32"].toInteger(), 291);
  EXPECT_TRUE(o[0]["float"].isDouble());
  ExpectFields(o[0], {"node", "float", "string"});

  // The dollar sign marks a hexadecimal value. Sent low byte first, 65766173 is the ASCII text
  // "save", the signature CANopen requires for storing parameters through object 1010.
  const CliRun write = RunJson(
      {"--channel", "sim:7=FOREIGN", "--node", "7", "sdo", "write", "1010", "1", "$65766173", "--len", "4"});
  ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
  const auto w = Objects(write.out);
  ASSERT_EQ(w.size(), 1);
  // After a successful write this field is zero and does not repeat the value that was sent.
  EXPECT_EQ(w[0]["hex"].toString(), "0x00000000");
  EXPECT_TRUE(w[0]["ok"].toBool());
}

TEST(CliJson, NmtStoreRestore) {
  const struct {
    QStringList args;
    const char* field;
  } cases[] = {
      {{"nmt", "start"}, "nmt"},
      {{"store"}, "ok"},
      {{"restore"}, "ok"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunJson(QStringList{"--channel", "sim:1=TXB", "--node", "1"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto o = Objects(r.out);
    ASSERT_EQ(o.size(), 1) << c.field;
    // The name of the result field depends on the command: nmt reports under its own name, store
    // and restore under ok.
    EXPECT_TRUE(o[0].contains(QLatin1String(c.field))) << c.field;
    EXPECT_EQ(o[0]["node"].toInt(), 1);
  }
}

TEST(CliJson, HexAndFlash) {
  QTemporaryDir dir;
  const auto image = TestFirmware();
  const QString hex = dir.filePath(QStringLiteral("fw.hex"));
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image.data(), uint32_t(image.size()))));

  // Without --bin or --listing the command only describes the file, and it needs no channel.
  const CliRun h = RunJson({"hex", hex});
  ASSERT_EQ(h.exitCode, 0) << h.err.toStdString();
  const auto o = Objects(h.out);
  ASSERT_EQ(o.size(), 1);
  ExpectFields(o[0], {"file", "bytes", "firstByte"});

  const CliRun f = RunJson({"--channel", "sim:1=TXB", "--node", "1", "flash", hex});
  ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
  const auto lines = Objects(f.out);
  // At least two lines are needed because the first is checked as a progress text and the last as
  // the final result.
  ASSERT_GE(lines.size(), 2);
  ExpectFields(lines[0], {"node", "time", "text"});
  EXPECT_TRUE(lines.last()["ok"].toBool());
  // Progress objects, and the message that says the update succeeded and what comes next.
  int messages = 0;
  // Two kinds of object share stderr, told apart by the "message" field. Anything without it must
  // be a progress report with a percentage.
  for (const QJsonObject& p : Objects(f.err)) {
    if (p.contains("message")) {
      ExpectFields(p, {"message", "text"});
      EXPECT_EQ(p["message"].toString(), "information");
      ++messages;
    } else {
      ExpectFields(p, {"progress", "percent"});
    }
  }
  // Exactly one message is expected: none would leave the user without the next step, and a second
  // would mean an unexpected report in a successful run.
  EXPECT_EQ(messages, 1);
}

// The texts of the firmware update (results, messages, failures) in the language chosen, on both streams.
TEST(CliJson, FlashSpeaksTheChosenLanguage) {
  QTemporaryDir dir;
  const auto image = TestFirmware();
  const QString hex = dir.filePath(QStringLiteral("fw.hex"));
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image.data(), 0x400)));
  const QString missing = dir.filePath(QStringLiteral("missing.hex"));
  for (const char* lang : {"de", "en"}) {
    // TextLanguage takes the language as a number, 0 for German and 1 for English.
    const int language = QByteArray(lang) == "de" ? 0 : 1;
    // The existing file covers the texts of a successful update and the missing one those of a
    // failure, which makes four runs with the two languages.
    for (const QString& file : {hex, missing}) {
      const CliRun r = RunCli({"--json", "--lang", lang, "--channel", "sim:1=TXB", "flash", file}, 30000, {},
                              FastEnvironment());
      EXPECT_EQ(r.exitCode, file == hex ? 0 : 1) << r.err.toStdString();
      bool said = false;
      for (const QJsonObject& o : Objects(r.out) + Objects(r.err)) {
        // Progress objects carry no text, so there is no language to check in them.
        if (!o.contains("text")) continue;
        said = true;
        const QString text = o["text"].toString();
        EXPECT_FALSE(text.isEmpty()) << lang;
        // An empty result means that no sign of the other language was found in the text.
        EXPECT_EQ(TextLanguage::OtherLanguageSign(text, language), QString())
            << lang << ": " << text.toStdString();
      }
      // Without this check a run that printed no text at all would pass, as the loop would have
      // nothing to compare.
      EXPECT_TRUE(said) << lang;
    }
  }
}

TEST(CliJson, FailuresAreOneObjectOnStderr) {
  // An empty codeField means that the case has no extra code to check. The default QJsonValue is
  // null: rejected arguments never reach the bus, so there is no result code to report. The short
  // timeouts keep the cases with the absent node 9 quick.
  const struct {
    QStringList args;
    int exitCode;
    QJsonValue resultCode;
    const char* text;
    const char* codeField;
    const char* code;
  } cases[] = {
      {{"--node", "7", "sdo", "read", "2000", "0"},
       1,
       1,
       "SDO-Abort: OBJECT_DOES_NOT_EXIST",
       "abortCode",
       "0x06020000"},
      {{"--node", "9", "--timeout", "20", "sdo", "read", "1018", "1"},
       1,
       3,
       "Can't connect to node with ID 9 !",
       "",
       ""},
      {{"--node", "9", "--timeout", "20", "info"}, 1, 3, "Can\u00B4t find node with ID 9", "", ""},
      {{"sdo", "read"},
       2,
       QJsonValue(),
       "sendaro-cli: wrong number of arguments: sdo read takes INDEX SUB pairs",
       "",
       ""},
  };
  for (const auto& c : cases) {
    const CliRun r = RunJson(QStringList{"--channel", "sim:7=FOREIGN"} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    const auto errors = Objects(r.err);
    ASSERT_EQ(errors.size(), 1) << r.err.toStdString();
    EXPECT_EQ(errors[0]["exitCode"].toInt(), c.exitCode);
    // A missing field reads as undefined, which does not equal null, so resultCode has to be
    // present even when it has no value.
    EXPECT_EQ(errors[0]["resultCode"], c.resultCode) << c.args.join(' ').toStdString();
    EXPECT_EQ(errors[0]["text"].toString().toStdString(), c.text);
    if (*c.codeField) {
      EXPECT_EQ(errors[0][QLatin1String(c.codeField)].toString().toStdString(), c.code);
    }
  }
}

TEST(CliTrace, SdoReadRecordedInCandumpFormat) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("run.log"));
  const CliRun r =
      RunCli({"--channel", "sim:7=FOREIGN", "--node", "7", "--trace", file, "sdo", "read", "1018", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  // One request and one answer: sdo read with an explicit node must put no other frames on the
  // bus, such as an identification of the device.
  ASSERT_EQ(lines.size(), 2);
  // The request goes to 0x600 plus node 7. Byte 40 asks for an upload, 18 10 is index 1018 with
  // the low byte first, 01 is the subindex, and the rest is unused. T marks a sent frame.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d+\\.\\d{6}\\) sim 607#4018100100000000 T$"))
                  .match(lines[0])
                  .hasMatch())
      << lines[0].toStdString();
  // The answer comes from 0x580 plus the node. Byte 43 announces four data bytes in the same
  // frame, and 23 01 00 00 read low byte first is 0x123. R marks a received frame.
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" sim 587#4318100123010000 R")));

  // A trace file that cannot be created must fail the run, and the message has to name the path.
  const CliRun bad =
      RunCli({"--channel", "sim:7=FOREIGN", "--trace", "/nonexistent-folder/x.log", "nmt", "start"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.contains("/nonexistent-folder/x.log")) << bad.err.toStdString();
}

TEST(CliJson, CalibrationCommands) {
  // offset appears twice because its result depends on the arguments: without a value it reports
  // the current offset with a text, with one it confirms the change and says whether it was
  // stored.
  const struct {
    QStringList args;
    QStringList fields;
  } cases[] = {
      {{"offset"}, {"node", "value", "unit", "text"}},
      {{"offset", "0.1", "--unit", "bar"}, {"node", "ok", "value", "unit", "stored"}},
      {{"zero"}, {"node", "ok", "stored"}},
      {{"dates"}, {"node", "last", "day"}},
      {{"adjust-reset"}, {"node", "ok"}},
  };
  for (const auto& c : cases) {
    const CliRun r = RunJson(QStringList{"--channel", "sim:1=TXB", "--node", "1"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
    const auto o = Objects(r.out);
    ASSERT_EQ(o.size(), 1) << c.args.join(' ').toStdString();
    ExpectFields(o[0], c.fields);
  }
}
