// Tables over the whole command line: every option given an empty value is a usage error, and every
// command under --json writes nothing but JSON objects, one per line, on both streams.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

const QString kBus = QStringLiteral("sim:1=TXB;2=TXA,rev=02.00;3=CRVJ1939");

// Every line of a stream as a JSON object; a line that is none fails the test.
QList<QJsonObject> JsonLines(const QString& text, const std::string& what) {
  QList<QJsonObject> objects;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
    EXPECT_TRUE(doc.isObject()) << what << ": not a JSON object: " << line.toStdString();
    objects << doc.object();
  }
  return objects;
}

TEST(CliEveryCommand, AnEmptyValueIsAUsageError) {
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
  };
  for (const QStringList& args : cases) {
    const std::string what = args.join(QLatin1Char(' ')).toStdString();
    const CliRun plain = RunCli(QStringList{"--lang", "en", "--channel", kBus} + args);
    EXPECT_EQ(plain.exitCode, 2) << what << "\n" << plain.err.toStdString();
    EXPECT_TRUE(plain.out.isEmpty()) << what;
    EXPECT_TRUE(plain.err.contains("sendaro-cli:")) << what << "\n" << plain.err.toStdString();

    const CliRun json = RunCli(QStringList{"--json", "--lang", "en"} + args);
    EXPECT_EQ(json.exitCode, 2) << what;
    const auto errors = JsonLines(json.err, what);
    ASSERT_EQ(errors.size(), 1) << what << "\n" << json.err.toStdString();
    EXPECT_EQ(errors[0]["exitCode"].toInt(), 2) << what;
  }
}

TEST(CliEveryCommand, JsonOnBothStreamsAndANodeInEveryDeviceResult) {
  QTemporaryDir dir;
  const auto image = TestFirmware();
  const QString hex = dir.filePath("fw.hex");
  ASSERT_TRUE(WriteTextFile(hex, HexTextOf(image.data(), 0x400)));
  const QString dump = dir.filePath("dump.mch");
  ASSERT_EQ(RunCli({"--channel", kBus, "eeprom", "read", "--out", dump}).exitCode, 0);

  const struct {
    QStringList args;
    int exitCode;
    bool deviceResult;  // every object on stdout carries "node"
  } cases[] = {
      {{"scan", "--scan-timeout", "1000"}, 0, true},  // present nodes answer well within it
      {{"info"}, 0, true},
      {{"pressure", "--count", "2", "--interval", "0"}, 0, true},
      {{"sdo", "read", "1018", "1"}, 0, true},
      {{"sdo", "write", "1017", "0", "0"}, 0, true},
      {{"nmt", "start"}, 0, true},
      {{"--node", "0", "nmt", "preop"}, 0, true},
      {{"store"}, 0, true},
      {{"restore"}, 0, true},
      {{"config"}, 0, true},
      {{"config", "--bitrate", "4"}, 0, true},
      {{"pdo"}, 0, true},
      {{"--node", "2", "filter"}, 0, true},
      {{"--node", "2", "filter", "--on"}, 0, true},
      {{"offset"}, 0, true},
      {{"offset", "0.1"}, 0, true},
      {{"zero"}, 0, true},
      {{"dates"}, 0, true},
      {{"adjust-reset"}, 0, true},
      {{"hex", hex}, 0, false},
      {{"hex", hex, "--listing", "--bin", dir.filePath("fw.bin")}, 0, false},
      {{"flash", hex}, 0, true},
      {{"eeprom", "read", "--out", dir.filePath("out.mch")}, 0, true},
      {{"eeprom", "write", dump}, 0, true},
      {{"eeprom", "write-list", "C0=5A"}, 0, true},
      {{"odscan", "--ranges", "1000-1018", "--aborts", "--out", dir.filePath("s.txt"), "--eds",
        dir.filePath("s.eds")},
       0,
       true},
      {{"diag", "--out", dir.filePath("diag.txt")}, 0, true},
      {{"lss", "identity"}, 0, true},
      {{"lss", "global", "operation"}, 0, true},
      {{"can", "send", "123#1122"}, 0, false},
      {{"can", "status"}, 0, false},
      {{"--node", "3", "j1939-service"}, 0, true},
      {{"lanter"}, 1, true},
      {{"--node", "9", "--timeout", "20", "info"}, 1, true},
      {{"--channel", "sim:7=FOREIGN", "scan", "--from", "1", "--to", "3", "--scan-timeout", "20"}, 1, true},
      {{"monitor", "--count", "3", "--duration", "0.3"}, 0, false},
  };
  for (const auto& c : cases) {
    const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
    const CliRun r = RunCli(QStringList{"--json", "--lang", "de", "--channel", kBus} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.toStdString();
    for (const QJsonObject& o : JsonLines(r.out, what)) {
      if (c.deviceResult) {
        EXPECT_TRUE(o.contains("node")) << what << ": " << QJsonDocument(o).toJson().toStdString();
      }
    }
    const auto err = JsonLines(r.err, what);
    if (c.exitCode != 0) {
      ASSERT_FALSE(err.isEmpty()) << what;
      EXPECT_EQ(err.last()["exitCode"].toInt(), c.exitCode) << what;
      EXPECT_FALSE(err.last()["text"].toString().isEmpty()) << what;
    }
  }
}

TEST(CliEveryCommand, JsonOnAVirtualBusHasNoQtLogLines) {
  ServedBus bus(QStringLiteral("1=TXB"));
  ASSERT_TRUE(bus.ready) << bus.log.toStdString();
  const CliRun r = bus.run({"--json", "info"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  JsonLines(r.out, "info");
  EXPECT_FALSE(bus.log.contains("qt.canbus")) << bus.log.toStdString();
}

}  // namespace
