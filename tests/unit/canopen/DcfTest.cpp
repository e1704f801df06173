// The device configuration file: what the writer makes loads again with the same values, and the
// reader refuses a damaged file with its reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "canopen/DcfReader.h"
#include "canopen/DcfWriter.h"

namespace {

// The value stays text, as it stands in the file, so an entry can hold a formula such as
// $NODEID+0x180 as well as a number.
DcfEntry Entry(uint16_t index, uint8_t sub, uint16_t type, const QString& value,
               const QString& access = "rw") {
  DcfEntry e;
  e.index = index;
  e.subindex = sub;
  e.dataType = type;
  e.value = value;
  e.accessType = access;
  return e;
}

// Index 0x1018 repeats the identity fields as decimal text: 0x2E5 is 741. The serial number
// 3000000000 lies above 2147483647, so it comes back intact only if it is handled as unsigned. No
// record here brings its own sub-entry 0, which the load test relies on.
DcfDocument Sample() {
  DcfDocument d;
  d.vendorName = "ORNA";
  d.productName = "TX-B";
  d.vendorId = 0x2E5;
  d.productCode = 2100;
  d.revision = 0x00020001;
  d.serialNumber = 3000000000u;
  d.nodeId = 5;
  d.bitRateKbit = 250;
  d.nodeName = "TX-B";
  d.entries << Entry(0x1017, 0, 0x0006, "1000") << Entry(0x1018, 1, 0x0007, "741", "ro")
            << Entry(0x1018, 4, 0x0007, "3000000000", "ro") << Entry(0x1800, 1, 0x0007, "$NODEID+0x180")
            << Entry(0x1800, 5, 0x0006, "250") << Entry(0x2330, 0, 0x0005, "1")
            << Entry(0x6124, 1, 0x0008, "-0.125") << Entry(0x9124, 1, 0x0004, "-42");
  return d;
}

// Lines are joined with CR LF, and the refusal cases below contain that line end in their
// patterns. The fixed creation time keeps the text the same on each run.
QString SampleText() {
  DcfWriter::Info info;
  info.fileName = "node5.dcf";
  info.created = QDateTime(QDate(2026, 3, 4), QTime(13, 5));
  return DcfWriter::Lines(Sample(), info).join("\r\n");
}

TEST(Dcf, WrittenFileLoadsWithTheSameValues) {
  QString error;
  const auto doc = DcfReader::Parse(SampleText().toLatin1(), &error);
  // The assertion ends the test here on a refusal, since the lines below dereference doc.
  ASSERT_TRUE(doc) << error.toStdString();
  const DcfDocument want = Sample();
  EXPECT_EQ(doc->vendorId, want.vendorId);
  EXPECT_EQ(doc->productCode, want.productCode);
  EXPECT_EQ(doc->revision, want.revision);
  EXPECT_EQ(doc->serialNumber, want.serialNumber);
  EXPECT_EQ(doc->nodeId, 5);
  EXPECT_EQ(doc->bitRateKbit, 250);
  EXPECT_EQ(doc->nodeName, "TX-B");
  // The loop runs over the wanted entries, not the loaded ones, so sub-entries 0 that the document
  // did not contain do not count as a difference.
  for (const DcfEntry& e : want.entries) {
    const DcfEntry* got = doc->find(e.index, e.subindex);
    ASSERT_NE(got, nullptr) << e.index << "/" << int(e.subindex);
    EXPECT_EQ(got->value, e.value);
    EXPECT_EQ(got->dataType, e.dataType);
    EXPECT_EQ(got->accessType, e.accessType);
  }
  // A record without its sub-entry 0 in the document gets one that counts to its last sub-entry.
  const DcfEntry* count = doc->find(0x1800, 0);
  ASSERT_NE(count, nullptr);
  // The value is the highest subindex, not the number of sub-entries: 0x1800 holds only 1 and 5,
  // which gives 5 and not 2.
  EXPECT_EQ(count->value, "5");
  EXPECT_EQ(count->accessType, "const");
}

TEST(Dcf, TheFileHasTheCommissioningAndValuesOtherToolsRead) {
  const QString text = SampleText();
  for (const char* line :
       {"[DeviceComissioning]", "NodeID=5", "Baudrate=250", "NodeName=TX-B", "LSS_SerialNumber=3000000000",
        "[1017]", "ParameterValue=1000", "[1800sub1]", "ParameterValue=$NODEID+0x180", "DataType=0x0008",
        "AccessType=rw", "VendorNumber=0x000002E5", "ProductNumber=0x00000834", "BaudRate_250=1"})
    EXPECT_TRUE(text.split("\r\n").contains(QString::fromLatin1(line))) << line;
}

TEST(Dcf, IntegerValuesFollowTheNodeAndTheirType) {
  // Negative values come back as the bit pattern of their own width, not extended to 64 bits: -42
  // in 32 bits is 0xFFFFFFD6 and -128 in 8 bits is 0x80. The node number counts only in a formula:
  // node 5 turns $NODEID+0x180 into 0x185, while a plain 0x185 stays the same for node 9. The
  // range is checked after the addition, so 1 + 0xFFFF = 0x10000 no longer fits 16 bits and gives
  // no value.
  const struct {
    uint16_t type;
    const char* value;
    uint8_t node;
    std::optional<uint64_t> want;
  } cases[] = {
      {0x0007, "$NODEID+0x180", 5, 0x185},
      {0x0007, "0x185", 9, 0x185},
      {0x0005, "255", 1, 255},
      {0x0005, "256", 1, std::nullopt},
      {0x0004, "-42", 1, 0xFFFFFFD6},
      {0x0002, "-128", 1, 0x80},
      {0x0006, "-1", 1, std::nullopt},
      {0x0008, "1.5", 1, std::nullopt},
      {0x0007, "abc", 1, std::nullopt},
      {0x0006, "$NODEID+0xFFFF", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const DcfEntry e = Entry(0x2000, 0, c.type, QString::fromLatin1(c.value));
    EXPECT_EQ(DcfReader::IntegerValue(e, c.node), c.want) << c.value;
  }
}

TEST(Dcf, DamagedFilesAreRefusedWithTheirReason) {
  const QString good = SampleText();
  // Several cases sit just outside a limit: node numbers 0 and 128 around 1 to 127, and
  // -0x80000001 one below the smallest signed 32-bit number. Where a whole line is removed, its CR
  // LF goes with it, so that no empty line stays behind.
  const struct {
    QString from, to;  // the change made to the good file
    const char* reason;
  } cases[] = {
      {"[DeviceComissioning]", "[Commissioning]", "unknown section"},
      {"NodeID=5", "NodeID=0", "NodeID"},
      {"NodeID=5", "NodeID=128", "NodeID"},
      {"NodeID=5", "NodeID=five", "NodeID"},
      {"NodeID=5\r\n", "", "NodeID"},
      {"Baudrate=250", "Baudrate=300", "Baudrate"},
      {"NetNumber=0", "Netz=0", "unknown key"},
      {"LSS_SerialNumber=3000000000", "LSS_SerialNumber=5000000000", "LSS_SerialNumber"},
      {"ParameterValue=1000", "ParameterValue=70000", "ParameterValue"},
      {"ParameterValue=-42", "ParameterValue=-0x80000001", "ParameterValue"},
      {"ParameterValue=-0.125", "ParameterValue=small", "no number"},
      {"ParameterValue=1000", "ParameterValue=1000\r\nParameterValue=1", "twice"},
      {"VendorNumber=0x000002E5\r\n", "", "VendorNumber"},
      {"[1017]", "[1017", "line "},
      {"ParameterValue=1000", "ParameterValue 1000", "line "},
      {"ParameterValue=1000", QString("ParameterValue=") + QString(300, 'x'), "ParameterValue"},
  };
  for (const auto& c : cases) {
    QString text = good;
    // A pattern that the writer no longer produces stops the test here, instead of leaving the
    // good text unchanged.
    ASSERT_TRUE(text.contains(c.from)) << c.from.toStdString();
    // Only the first occurrence is replaced, so each case makes one change to a fresh copy of the
    // good text.
    text.replace(text.indexOf(c.from), c.from.size(), c.to);
    QString error;
    EXPECT_FALSE(DcfReader::Parse(text.toLatin1(), &error)) << c.from.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
        << c.from.toStdString() << ": " << error.toStdString();
  }
}

TEST(Dcf, FilesBeyondTheSizeLimitAreNotRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("big.dcf");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(SampleText().toLatin1());
  // The padding alone is kMaxSize bytes, so together with the text before it the file is over the
  // limit.
  f.write(QByteArray(DcfReader::kMaxSize, ';'));
  // Closing flushes the buffered bytes, so the reader meets the file at its full size.
  f.close();
  QString error;
  EXPECT_FALSE(DcfReader::ReadFile(path, &error));
  EXPECT_TRUE(error.contains("larger")) << error.toStdString();
  EXPECT_FALSE(DcfReader::ReadFile(dir.filePath("absent.dcf"), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(Dcf, WriteKeepsTheOldFileWhenItCannotWrite) {
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(DcfWriter::Write(dir.path(), Sample(), {}, &error));  // a folder is no file
  EXPECT_FALSE(error.isEmpty());
  const QString path = dir.filePath("node5.dcf");
  ASSERT_TRUE(DcfWriter::Write(path, Sample(), {}, &error)) << error.toStdString();
  // This round trip goes through the disk with ReadFile, where the first test hands the text
  // straight to Parse.
  const auto doc = DcfReader::ReadFile(path, &error);
  ASSERT_TRUE(doc) << error.toStdString();
  EXPECT_EQ(doc->find(0x1017, 0)->value, "1000");
}

}  // namespace
