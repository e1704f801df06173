// The electronic data sheet made from an object-dictionary scan, checked with the strict reader, and
// the reader's refusals.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "canopen/EdsReader.h"
#include "canopen/EdsWriter.h"
#include "canopen/ODScanText.h"
#include "canopen/ODScanner.h"
#include "device/DeviceTestSupport.h"
#include "device/VendorNames.h"

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers notice
// it only by checking the content.
QByteArray ReadAll(const QString& pPath) {
  QFile f(pPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The result field keeps its default, which counts as answered; a test that needs a failed entry
// sets it afterwards.
ODScanEntry Answer(uint16_t pIndex, uint8_t pSub, uint32_t pData, uint8_t pSize) {
  ODScanEntry e;
  e.index = pIndex;
  e.subindex = pSub;
  e.data = pData;
  e.size = pSize;
  return e;
}

// The vendor name is a lookup function and not a text: the writer gets ORNA from the scanned
// vendor number 0x2E5. The fixed afternoon time lets a test check the twelve-hour format.
EdsWriter::Info TestInfo() {
  EdsWriter::Info info;
  info.fileName = QStringLiteral("scan.eds");
  info.created = QDateTime(QDate(2015, 12, 14), QTime(13, 5));
  info.nodeId = 1;
  info.bitRateKbit = 250;
  info.vendorName = VendorNameOfId;
  return info;
}

// The variable of an entry in the data sheet: the object itself for a VAR, else its sub-entry.
const EdsReader::Variable* Find(const EdsReader::Document& pDoc, uint16_t pIndex, uint8_t pSub) {
  // The result points into pDoc, so it is valid only while the document lives unchanged. That is
  // why the search uses constFind and not value(), which would return a copy.
  const auto it = pDoc.objects.constFind(pIndex);
  if (it == pDoc.objects.constEnd()) return nullptr;
  // A VAR has no sub-entries, so a subindex other than 0 finds nothing.
  if (it->objectType == 0x7) return pSub == 0 ? &it->var : nullptr;
  const auto sub = it->subs.constFind(pSub);
  return sub == it->subs.constEnd() ? nullptr : &*sub;
}

using EdsScanTest = DeviceBusFixture;

TEST_F(EdsScanTest, TheDataSheetOfAScannedTXBLoadsInTheStrictReader) {
  openDevices(QStringLiteral("1=TXB"));
  // The scan reads the node set here, so the number must match the one opened above.
  mDMU.mNodeID = 1;
  ODScanner scanner(mDMU, mPrompter);
  const QList<ODScanEntry> entries = scanner.Scan({{0x1000, 0x1FFF}, {0x2000, 0x23FF}, {0x6000, 0x6FFF}});
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TXB.eds"));
  QString error;
  ASSERT_TRUE(EdsWriter::Write(path, entries, TestInfo(), &error)) << error.toStdString();
  const QByteArray text = ReadAll(path);
  // Parsing alone would not show the line ends, so the raw bytes are checked for CR LF around a
  // section name.
  EXPECT_TRUE(text.contains("\r\n[1018sub4]\r\n"));
  const auto doc = EdsReader::Parse(text, &error);
  ASSERT_TRUE(doc) << error.toStdString();

  uint32_t revision = 0, err = 0;
  // The revision is read from the device itself, so the expected text below follows the simulated
  // node instead of a number fixed in the test.
  ASSERT_EQ(mDMU.R_Object(0x1018, 3, revision, err), 0);
  EXPECT_EQ(doc->value("FileInfo", "FileName"), "scan.eds");
  // The month comes first, and 13:05 is written as 01:05PM.
  EXPECT_EQ(doc->value("FileInfo", "CreationDate"), "12-14-2015");
  EXPECT_EQ(doc->value("FileInfo", "CreationTime"), "01:05PM");
  EXPECT_EQ(doc->value("DeviceInfo", "VendorName"), "ORNA");
  EXPECT_EQ(doc->value("DeviceInfo", "VendorNumber"), "0x000002E5");
  EXPECT_EQ(doc->value("DeviceInfo", "ProductNumber"), "0x00000834");
  // The prefix stays outside toUpper() so that its x remains small while the eight padded digits
  // become capitals.
  EXPECT_EQ(doc->value("DeviceInfo", "RevisionNumber"),
            "0x" + QStringLiteral("%1").arg(revision, 8, 16, QChar('0')).toUpper());
  EXPECT_EQ(doc->value("DeviceInfo", "ProductName"), "TXB0");
  EXPECT_EQ(doc->value("DeviceInfo", "BaudRate_250"), "1");
  EXPECT_EQ(doc->value("DeviceInfo", "NrOfTXPDO"), "1");

  EXPECT_EQ(doc->mandatory, (QList<uint16_t>{0x1000, 0x1001, 0x1018}));
  EXPECT_TRUE(doc->optional.contains(0x1008));
  EXPECT_TRUE(doc->optional.contains(0x6130));
  EXPECT_TRUE(doc->manufacturer.contains(0x2302));
  EXPECT_FALSE(doc->objects.contains(0x1010));  // its subindex 0 does not answer

  // value() returns a copy, which the const reference keeps alive to the end of the test. A
  // missing index would give a default object and show up in the checks that follow.
  const auto& type = doc->objects.value(0x1000);
  EXPECT_EQ(type.objectType, 0x7);
  EXPECT_EQ(type.name, "Device type");
  EXPECT_EQ(type.var.dataType, 0x0007);
  EXPECT_EQ(type.var.accessType, "ro");
  EXPECT_EQ(type.var.number, 0x194u);

  const auto& identity = doc->objects.value(0x1018);
  EXPECT_EQ(identity.objectType, 0x9);
  EXPECT_EQ(identity.name, "Identity object");
  EXPECT_EQ(identity.subs.keys(), (QList<uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(identity.subs.value(0).name, "Highest sub-index supported");
  EXPECT_EQ(identity.subs.value(0).dataType, 0x0005);
  EXPECT_EQ(identity.subs.value(0).number, 4u);
  EXPECT_EQ(identity.subs.value(1).name, "Vendor-ID");
  EXPECT_EQ(identity.subs.value(1).number, 0x2E5u);

  const auto& pdo = doc->objects.value(0x1800);
  EXPECT_EQ(pdo.name, "TPDO communication parameter 1");
  EXPECT_EQ(pdo.subs.keys(), (QList<uint8_t>{0, 1, 2, 5}));  // 3 and 4 do not answer
  EXPECT_EQ(pdo.subs.value(2).name, "Transmission type");
  // The type follows from the size of the answer: one byte gives 0x0005, two bytes give 0x0006.
  EXPECT_EQ(pdo.subs.value(2).dataType, 0x0005);
  EXPECT_EQ(pdo.subs.value(5).dataType, 0x0006);
  EXPECT_EQ(doc->objects.value(0x2302).name, "Object 2302");

  // Every answered entry is in the sheet with its value and the type of its size.
  int answered = 0;
  for (const ODScanEntry& e : entries) {
    if (!e.answered()) continue;
    ++answered;
    const EdsReader::Variable* v = Find(*doc, e.index, e.subindex);
    // The assertion comes before the pointer is used and names the entry that is absent from the
    // sheet.
    ASSERT_TRUE(v) << std::hex << e.index << " sub " << int(e.subindex);
    EXPECT_EQ(v->number, e.data);
    EXPECT_EQ(v->dataType, EdsWriter::DataTypeOfSize(e.size));
    EXPECT_FALSE(v->pdoMapping);
  }
  // Without this bound a scan with no answers would pass, because the loop above would check
  // nothing.
  EXPECT_GT(answered, 30);
}

TEST(EdsWriter, TypesFromSizesAndWhatGoesIn) {
  const QList<ODScanEntry> entries = {
      Answer(0x2000, 0, 0x12345678, 0),
      Answer(0x2001, 0, 0xAB, 1),
      Answer(0x2002, 0, 0xABCD, 2),
      Answer(0x2003, 0, 0xABCDEF, 3),
      Answer(0x2004, 0, 0xFFFFFFFF, 4),
      Answer(0x2004, 0, 0x1, 4),   // the same entry scanned again: the first answer counts
      Answer(0x2005, 1, 0x55, 1),  // a sub-entry without its object
      Answer(0x1018, 0, 0x1, 1),
      Answer(0x1018, 1, 0x2E5, 4),
  };
  // The data of a failed entry is an abort code and not a value, so the entry must not reach the
  // sheet although its size looks usable.
  ODScanEntry failed = Answer(0x2006, 0, 0x06020000, 4);
  failed.result = 1;
  QList<ODScanEntry> all = entries;
  all << failed;
  QString error;
  // The lines go to the reader without a file in between, so this test covers only the content.
  const auto doc = EdsReader::Parse(EdsWriter::Lines(all, TestInfo()).join("\r\n").toLatin1(), &error);
  ASSERT_TRUE(doc) << error.toStdString();
  // An answer without a size (0x2000) is taken as 32 bits wide, and three bytes have a type of
  // their own, 0x0016. The default value is written with two hex digits per byte, so 0xAB in one
  // byte stays 0xAB.
  const struct {
    uint16_t index;
    uint16_t type;
    uint32_t value;
    const char* text;
  } cases[] = {
      {0x2000, 0x0007, 0x12345678, "0x12345678"}, {0x2001, 0x0005, 0xAB, "0xAB"},
      {0x2002, 0x0006, 0xABCD, "0xABCD"},         {0x2003, 0x0016, 0xABCDEF, "0xABCDEF"},
      {0x2004, 0x0007, 0xFFFFFFFF, "0xFFFFFFFF"},
  };
  for (const auto& c : cases) {
    const auto& o = doc->objects.value(c.index);
    EXPECT_EQ(o.var.dataType, c.type) << std::hex << c.index;
    EXPECT_EQ(o.var.number, c.value) << std::hex << c.index;
    EXPECT_EQ(o.var.defaultValue, c.text);
    EXPECT_EQ(o.name, QStringLiteral("Object %1").arg(c.index, 4, 16));
  }
  // Comparing the whole list also proves what was left out: 0x2005, which has no subindex 0, and
  // the failed 0x2006.
  EXPECT_EQ(doc->manufacturer, (QList<uint16_t>{0x2000, 0x2001, 0x2002, 0x2003, 0x2004}));
  EXPECT_EQ(doc->mandatory, (QList<uint16_t>{0x1018}));
  // No device name was scanned here, so the product name is made from the node number in TestInfo.
  EXPECT_EQ(doc->value("DeviceInfo", "ProductName"), "Node 1");
  EXPECT_EQ(doc->value("DeviceInfo", "VendorName"), "ORNA");
  EXPECT_EQ(doc->value("DeviceInfo", "ProductNumber"), "0x00000000");  // 0x1018/2 was not scanned
}

// Each case breaks one rule of a valid sheet; the reader must refuse it and say why.
TEST(EdsReader, RefusesWhatBreaksTheRules) {
  // The counts in the cases below depend on these entries: two mandatory objects, one manufacturer
  // object, and subindices 0, 1 and 2 of 0x1018, which give SubNumber=3. An entry added here means
  // changing those patterns too.
  const QList<ODScanEntry> entries = {Answer(0x1000, 0, 0x194, 4), Answer(0x1018, 0, 2, 1),
                                      Answer(0x1018, 1, 0x2E5, 4), Answer(0x1018, 2, 7, 4),
                                      Answer(0x2302, 0, 1, 1)};
  // The patterns below span several lines and contain a bare LF, so the sheet is joined with LF
  // here; the reader accepts that as well as CR LF.
  const QString valid = EdsWriter::Lines(entries, TestInfo()).join("\n");
  // The unchanged sheet must load first, otherwise the refusals below could come from a fault that
  // all cases share.
  ASSERT_TRUE(EdsReader::Parse(valid.toLatin1()));
  // Counts and lists are checked against each other in both directions: an index listed without a
  // section is refused, and so is a section whose index is in no list. Renaming [2302] to [2303]
  // therefore fails, as does emptying the list while the section stays.
  const struct {
    const char* from;
    const char* to;
    const char* reason;
  } cases[] = {
      {"[FileInfo]", "FileName=x\n[FileInfo]", "before the first section"},
      {"[DummyUsage]", "[DeviceInfo]", "given twice"},
      {"EDSVersion=4.0", "EDSVersion=3.0", "EDSVersion"},
      {"Granularity=8", "Granularity=8\nGranularity=8", "given twice"},
      {"LSS_Supported=0", "LSS_Supported=yes", "neither 0 nor 1"},
      {"[Comments]", "garbage\n[Comments]", "neither a section"},
      {"[Comments]", "[Fancy]\n[Comments]", "unknown section"},
      {"Lines=3", "Lines=4", "Lines=4"},
      {"[MandatoryObjects]\nSupportedObjects=2", "[MandatoryObjects]\nSupportedObjects=3",
       "SupportedObjects=3"},
      {"1=0x2302", "1=0x6302", "does not belong"},
      {"2=0x1018", "2=0x1000", "listed twice"},
      {"[2302]", "[2303]", "in no object list"},
      {"[ManufacturerObjects]\nSupportedObjects=1\n1=0x2302",
       "[ManufacturerObjects]\nSupportedObjects=2\n1=0x2302\n2=0x2303", "has no section"},
      {"[ManufacturerObjects]\nSupportedObjects=1\n1=0x2302", "[ManufacturerObjects]\nSupportedObjects=0",
       "in no object list"},
      {"SubNumber=3", "SubNumber=4", "SubNumber=4"},
      {"[1018sub2]", "[1018sub02]", "SubNumber"},
      {"DataType=0x0007\nAccessType=ro\nDefaultValue=0x00000194",
       "DataType=0x0042\nAccessType=ro\nDefaultValue=0", "unknown DataType"},
      {"DataType=0x0007\nAccessType=ro\nDefaultValue=0x00000194",
       "DataType=0x0007\nAccessType=rx\nDefaultValue=0", "AccessType"},
      {"ParameterName=Device type", "ParameterName=Device type\nCompactSubObj=2", "compact"},
      {"ParameterName=Device type", "ParameterName=Device type\nColour=red", "unknown key"},
      {"[1018]\nParameterName=Identity object\nObjectType=0x9",
       "[1018]\nParameterName=Identity object\nObjectType=0x5", "ObjectType"},
      {"CreationDate=12-14-2015", "CreationDate=2015-12-14", "mm-dd-yyyy"},
  };
  for (const auto& c : cases) {
    QString text = valid;
    // A pattern that is not in the sheet stops the test, so a change in the writer's layout cannot
    // turn a case into an unchanged sheet.
    ASSERT_TRUE(text.contains(QLatin1String(c.from))) << c.from;
    // Only the first match is replaced, because a text such as a data type line can occur in more
    // than one section.
    text.replace(text.indexOf(QLatin1String(c.from)), int(strlen(c.from)), QLatin1String(c.to));
    QString error;
    EXPECT_FALSE(EdsReader::Parse(text.toLatin1(), &error)) << c.to;
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.to << " -> " << error.toStdString();
  }
  // Values that do not fit their data type.
  for (const char* value : {"0x100", "256", "-1", "abc", "0x", "09"}) {
    // The object is one byte wide, so 0x100 and 256 are both one past its largest value 255. The
    // text 09 shows that a leading zero is not simply skipped.
    QString text = valid;
    // The pattern starts with the section name so that only object 0x2302 changes. If it stopped
    // matching, the sheet would stay valid and the refusal expected below would fail.
    text.replace(
        "[2302]\nParameterName=Object "
        "2302\nObjectType=0x7\nDataType=0x0005\nAccessType=ro\nDefaultValue=0x01",
        QStringLiteral("[2302]\nParameterName=Object 2302\nObjectType=0x7\nDataType=0x0005\nAccessType=ro\n"
                       "DefaultValue=%1")
            .arg(QLatin1String(value)));
    QString error;
    EXPECT_FALSE(EdsReader::Parse(text.toLatin1(), &error)) << value;
    EXPECT_TRUE(error.contains("no value of data type")) << value << " -> " << error.toStdString();
  }
  // Signed types take negative numbers, and $NODEID offsets are values without a number.
  QString text = valid;
  // This replaces each match, but only 0x2302 fits: the other one-byte entry, subindex 0 of
  // 0x1018, holds 0x02.
  text.replace("DataType=0x0005\nAccessType=ro\nDefaultValue=0x01",
               "DataType=0x0002\nAccessType=ro\nDefaultValue=-128");
  auto doc = EdsReader::Parse(text.toLatin1());
  ASSERT_TRUE(doc);
  // The number is the bit pattern in the width of the type, so -128 in 8 bits is 0x80.
  EXPECT_EQ(doc->objects.value(0x2302).var.number, 0x80u);
  text = valid;
  text.replace("DataType=0x0005\nAccessType=ro\nDefaultValue=0x01",
               "DataType=0x0007\nAccessType=rw\nDefaultValue=$NODEID+0x180");
  doc = EdsReader::Parse(text.toLatin1());
  ASSERT_TRUE(doc);
  // The sheet is accepted, but its number stays empty, since the result of the formula depends on
  // the node.
  EXPECT_FALSE(doc->objects.value(0x2302).var.number);
}

// The files are replaced whole or not at all.
TEST(ODScanFiles, WritesReplaceTheFileOrFailWithoutTrace) {
  QTemporaryDir dir;
  const QString text = dir.filePath("scan.txt");
  const QString eds = dir.filePath("scan.eds");
  QFile old(text);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The old content is much longer than the new one, so a write that did not shorten the file
  // would leave some of these bytes at its end.
  old.write(QByteArray(5000, 'x'));
  old.close();
  ASSERT_TRUE(ODScanText::Write(text, {"a", "b\tc"}));
  // The last line gets its CR LF too, and a tab inside a line is kept.
  EXPECT_EQ(ReadAll(text), "a\r\nb\tc\r\n");
  // The Info is empty here, so the FileName checked below can only come from the path.
  ASSERT_TRUE(EdsWriter::Write(eds, {Answer(0x1000, 0, 1, 4)}, EdsWriter::Info{}));
  const auto doc = EdsReader::Parse(ReadAll(eds));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->value("FileInfo", "FileName"), "scan.eds");

  QString error;
  // The folders do not exist and the writer must not create them; it fails with a reason instead.
  const QString missing = dir.filePath("no/such/folder/scan.txt");
  EXPECT_FALSE(ODScanText::Write(missing, {"a"}, &error));
  EXPECT_FALSE(error.isEmpty());
  // Clearing the text makes the next check depend on the second failure alone.
  error.clear();
  EXPECT_FALSE(EdsWriter::Write(dir.path(), {}, EdsWriter::Info{}, &error));  // a folder is no file
  EXPECT_FALSE(error.isEmpty());
  // The listing comes last, after both failed writes, so a temporary file left in the folder by
  // one of them would appear here beside the two good files.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"scan.eds", "scan.txt"}));
}

}  // namespace
