// sendaro-cli odscan: the scan text on stdout and in a file, the data sheet, JSON and the failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "canopen/EdsReader.h"

namespace {

const QString kTXB = QStringLiteral("sim:1=TXB");

// A file that cannot be opened reads as empty, which then fails the comparison or the parse in the
// test.
QByteArray ReadAll(const QString& pPath) {
  QFile f(pPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One scan feeds three outputs, and the test holds them against each other: the file must repeat
// stdout, and the data sheet must list the indexes that answered at subindex 0.
TEST(CliODScan, TextOnStdoutInTheFileAndTheDataSheet) {
  QTemporaryDir dir;
  const QString text = dir.filePath("scan.txt");
  const QString eds = dir.filePath("scan.eds");
  const CliRun r = RunCli({"--channel", kTXB, "--lang", "en", "odscan", "--ranges",
                           "1000-1001,1018,7xxx-9xxx", "--out", text, "--eds", eds});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // Two opening lines, one row each for 1000 and 1001, five rows for 1018 (subindex 0 to 4) and
  // the closing line make 10. The range 7xxx-9xxx adds no row, and SkipEmptyParts drops the empty
  // second line.
  ASSERT_EQ(lines.size(), 2 + 2 + 5 + 1) << r.out.toStdString();
  // The opening and closing lines are German even with --lang en, while the message on stderr
  // follows the option.
  EXPECT_TRUE(lines[0].startsWith("Scan gestartet am ")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "Index\tSubindex\tHex\tUInt32\tInt32\tVisibleString");
  // Hex 194 is 404, the same in the unsigned and the signed column as the top bit is clear.
  EXPECT_TRUE(lines[2].startsWith("1000\t00\t00000194\t404\t404\t")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("1001\t00\t00000000\t0\t0\t"));
  EXPECT_TRUE(lines[4].startsWith("1018\t00\t00000004\t4\t4\t"));
  EXPECT_TRUE(lines[8].startsWith("1018\t04\t"));
  EXPECT_TRUE(lines[9].startsWith("Scan abgeschlossen am ")) << lines[9].toStdString();
  // The file holds the same text, with the empty second line, each line ended by CR LF.
  EXPECT_EQ(ReadAll(text), QString(r.out).replace("\n", "\r\n").toLocal8Bit());
  // The notice goes to stderr, so stdout stays pure scan text that can be compared with the file.
  EXPECT_TRUE(r.err.contains("Scan text written to " + text)) << r.err.toStdString();

  QString error;
  const auto doc = EdsReader::Parse(ReadAll(eds), &error);
  // Must stop the test on failure, as doc is dereferenced below.
  ASSERT_TRUE(doc) << error.toStdString();
  EXPECT_EQ(doc->objects.keys(), (QList<uint16_t>{0x1000, 0x1001, 0x1018}));  // 0x7100 has no subindex 0
  EXPECT_EQ(doc->value("DeviceInfo", "BaudRate_250"), "1");
}

TEST(CliODScan, JsonObjectsPerEntry) {
  const CliRun r =
      RunCli({"--channel", kTXB, "--json", "--lang", "en", "odscan", "--ranges", "1010,1018", "--aborts"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QList<QJsonObject> objects;
  for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
    objects << QJsonDocument::fromJson(line.toUtf8()).object();
  // One abort for 1010 and five entries for 1018 make six objects, in the order of the ranges.
  ASSERT_EQ(objects.size(), 6) << r.out.toStdString();
  // 1010 has no subindex 0 on this device, so the abort takes the place of a value: code and text,
  // but no size or hex.
  EXPECT_EQ(objects[0], (QJsonObject{{"node", 1},
                                     {"index", 0x1010},
                                     {"subindex", 0},
                                     {"resultCode", 1},
                                     {"abortCode", "0x06090011"},
                                     {"text", "SDO-Abort: SUBINDEX_DOES_NOT_EXIST"}}));
  // The size is 1 byte, yet hex is padded to eight digits and string shows four characters, with a
  // dot for each unprintable byte. The float is taken from the object itself, so this comparison
  // leaves its value open and only its type is checked below.
  EXPECT_EQ(objects[1], (QJsonObject{{"node", 1},
                                     {"index", 0x1018},
                                     {"subindex", 0},
                                     {"size", 1},
                                     {"hex", "0x00000004"},
                                     {"uint32", 4},
                                     {"int32", 4},
                                     {"float", objects[1].value("float")},
                                     {"string", "...."}}));
  // 0x2E5 is 741, the vendor ID.
  EXPECT_EQ(objects[2].value("hex"), "0x000002E5");
  EXPECT_TRUE(objects[1].value("float").isDouble()) << "a JSON number, in the C locale";
  EXPECT_EQ(objects[2].value("size"), 4);
}

TEST(CliODScan, Failures) {
  QTemporaryDir dir;
  // Exit status 2 stands for arguments refused, 1 for a command that was understood but failed. A
  // reversed range and a lone 8xxx are refused, though 7xxx-9xxx is accepted above. The folder
  // no/folder does not exist in the fresh directory, so the output file cannot be created.
  const struct {
    QStringList args;
    int exitCode;
    QString err;
  } cases[] = {
      {{"odscan", "--ranges", "2000-1000"}, 2, "--ranges: \"2000-1000\""},
      {{"odscan", "--ranges", "8xxx"}, 2, "--ranges: \"8xxx\""},
      {{"--node", "9", "odscan", "--ranges", "1000"}, 1, "Can't connect to node with ID 9 !"},
      {{"odscan", "--ranges", "1000", "--out", dir.filePath("no/folder/x.txt")}, 1, "could not be written"},
  };
  for (const auto& c : cases) {
    // The common options come first, so a case may start with a global option such as --node
    // before its command. The language is fixed because the messages are compared as text.
    const CliRun r = RunCli(QStringList{"--timeout", "30", "--lang", "en", "--channel", kTXB} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
  }
}

}  // namespace
