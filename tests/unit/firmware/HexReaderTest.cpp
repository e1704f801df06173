/*
 * Tests how Intel HEX text becomes a memory image, from single record lines up to the program
 * memory that a load fills. Rec and its short forms build record lines, Lines joins them into a
 * file's text, and Read or TempHexFile hands that text to the reader from memory or from disk.
 * Reader faults arrive as eSendaro exceptions, which Message turns into text to compare;
 * tProgramMemory reports them in its load result instead. Tests that compare German literals
 * create GermanTexts first, because the message language is a global setting.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "common/TResourceHandler.h"
#include "firmware/HexFile.h"
#include "firmware/HexFileLine.h"
#include "firmware/ProgramMemory.h"

namespace {

// The reader's messages below are its German wording: the window's language for the time of a test.
struct GermanTexts {
  // This initializer runs before the constructor body, so it still sees the old language. The
  // destructor restores it even when an ASSERT leaves the test early.
  int previous = ResourceHandler.mLanguageId;
  GermanTexts() { ResourceHandler.mLanguageId = 0; }
  ~GermanTexts() { ResourceHandler.mLanguageId = previous; }
};

// One record line with a correct checksum.
std::string Rec(uint8_t type, uint16_t offset, const std::vector<uint8_t>& data) {
  static const char* digits = "0123456789ABCDEF";
  // The order is count, offset high byte, offset low byte, type. The count is cut to 8 bits, so
  // data must not exceed 255 bytes.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                             static_cast<uint8_t>(offset), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  // The checksum is the two's complement of the 8-bit sum, so that a whole record adds up to 0.
  // For type 4 with data 00 30: 02 + 04 + 30 = 0x36, and -0x36 gives CA, hence ":020000040030CA".
  bytes.push_back(static_cast<uint8_t>(-sum));
  std::string line = ":";
  for (uint8_t b : bytes) {
    line += digits[b >> 4];
    line += digits[b & 0xF];
  }
  return line;
}

std::string Data(uint16_t offset, const std::vector<uint8_t>& data) {
  return Rec(rtDataRecord, offset, data);
}
// Sets the upper 16 address bits for the data records after it, high byte first: after
// ExtLin(0x00F0), Data(0x0010, ...) lands at 0xF00010.
std::string ExtLin(uint16_t upper) {
  return Rec(rtExtLinAdr, 0, {uint8_t(upper >> 8), uint8_t(upper)});
}
const std::string kEof = ":00000001FF";

// The last line gets its CR LF too. One break after the EOF record is accepted; a second one would
// be an extra line and a fault.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Catches eSendaro alone; another exception type escapes and fails the test. The marker text makes
// a fault that was not raised show up as a readable mismatch.
QString Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const eSendaro& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

tHexFile Read(const std::string& text) {
  return ReadHexText(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString ReadError(const std::string& text) {
  return Message([&] { Read(text); });
}

// The directory goes away with this object, so it has to outlive the reading of the paths it gave
// out.
class TempHexFile {
 public:
  // Writing the same name again replaces the content. The QFile closes when the function returns,
  // so the bytes are on disk before the caller opens the path.
  QString write(const std::string& text, const QString& name = QStringLiteral("fw.hex")) {
    const QString path = mDir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qsizetype(text.size()));
    return path;
  }
  // Only builds the name and creates nothing, which is how the tests get the path of a missing
  // file.
  QString path(const QString& name) const { return mDir.filePath(name); }

 private:
  QTemporaryDir mDir;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// One line

TEST(HexLine, WorkedExampleAndFields) {
  const tHexFileLine l = ParseHexLine(u":020000040030CA");
  EXPECT_EQ(l.RecLen, 2);
  EXPECT_EQ(l.Offset, 0x0000);
  EXPECT_EQ(l.RecType, rtExtLinAdr);
  EXPECT_EQ(l.Data, (std::vector<uint8_t>{0x00, 0x30}));

  // The checksum covers the lower case digits by value: 03 + 12 + 34 + 00 + 12 + AB + 3C = 0x142,
  // cut to 0x42, and -0x42 is BE.
  const tHexFileLine d = ParseHexLine(u":0312340012ab3cbe");  // lower case digits
  EXPECT_EQ(d.Offset, 0x1234);
  EXPECT_EQ(d.RecType, rtDataRecord);
  EXPECT_EQ(d.Data, (std::vector<uint8_t>{0x12, 0xAB, 0x3C}));

  // A type above 5 is carried; the file reader rejects it.
  EXPECT_EQ(ParseHexLine(u":00000006FA").RecType, 6);
}

TEST(HexLine, FaultsGiveTheirMessages) {
  // Has to come before the table, whose expected messages are made while it is built.
  const GermanTexts german;
  const QString notHex = QStringLiteral("' ist kein gültiger Integerwert");
  const struct {
    const char* line;
    QString message;
  } cases[] = {
      {"", HexText::RecordMarkMissing()},
      {"020000040030CA", HexText::RecordMarkMissing()},
      {" :020000040030CA", HexText::RecordMarkMissing()},
      {":020000040030CB", HexText::ChecksumError()},
      {":020000040031CA", HexText::ChecksumError()},
      {":0200000400304A", HexText::ChecksumError()},  // sum 0x80: all eight bits count
      {":02000004ZZ30CA", "'ZZ" + notHex},
      {":0G0000040030CA", "'0G" + notHex},
      {":020000040030CA ", "' " + notHex},  // trailing blank: a pair cut short
      {":00000001FF0", "'0" + notHex},      // even length: last pair cut short
      {":0", "'0" + notHex},                // header cut short
      {":", "'" + notHex},
      {":02000000FE", "'" + notHex},  // checksum adds up, but the count asks for more data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Message([&] { ParseHexLine(QString::fromLatin1(c.line)); }), c.message);
    tHexFileLine l;
    // The overload that takes bytes and fills a given line must report the same faults as the one
    // that takes a QString.
    EXPECT_EQ(Message([&] { ParseHexLine(QByteArrayView(c.line), l); }), c.message);
  }
}

// ---------------------------------------------------------------------------------------------
// The sparse image

TEST(HexImage, GrowsLikeAnArrayAndReadsFFInGaps) {
  tHexFile img;
  // An image without any write already has size 1 and reads as erased memory.
  EXPECT_EQ(img.size(), 1u);
  EXPECT_EQ(img[0], 0xFF);

  const uint8_t a[] = {1, 2, 3};
  // The size is the highest written address plus one: 0x10 + 3 = 0x13.
  img.write(0x10, a, 3);
  EXPECT_EQ(img.size(), 0x13u);
  EXPECT_EQ(img[0x0F], 0xFF);
  EXPECT_EQ(img[0x12], 3);

  const uint8_t b[] = {9, 9};
  img.write(0x11, b, 2);  // overwrite, no growth
  EXPECT_EQ(img.size(), 0x13u);
  EXPECT_EQ(img[0x10], 1);
  EXPECT_EQ(img[0x11], 9);

  // A write across a page boundary.
  std::vector<uint8_t> c(300, 0x5A);
  // 100 bytes go into the first page and 200 into the next, so the size becomes cPageSize - 100 +
  // 300 = cPageSize + 200.
  img.write(tHexFile::cPageSize - 100, c.data(), c.size());
  EXPECT_EQ(img.size(), tHexFile::cPageSize + 200);
  std::vector<uint8_t> back(302);
  // Starts one byte before the data and ends one byte after it. Index 0 is in the gap, 1 to 300
  // hold the data, and 301 is address cPageSize + 200, already past the end, where copyTo still
  // delivers 0xFF.
  img.copyTo(tHexFile::cPageSize - 101, back.data(), back.size());
  EXPECT_EQ(back.front(), 0xFF);
  EXPECT_EQ(back[1], 0x5A);
  EXPECT_EQ(back[300], 0x5A);
  EXPECT_EQ(back.back(), 0xFF);

  EXPECT_EQ(img.at(img.size() - 1), 0x5A);
  // Unlike copyTo, at() checks the range: the address equal to the size is the first one it
  // refuses.
  EXPECT_EQ(Message([&] { img.at(img.size()); }), HexText::RangeError());
}

TEST(HexImage, FarRecordsCostAPageNotMegabytes) {
  tHexFile img;
  std::vector<uint8_t> program(0x8000, 0x12);
  img.write(0, program.data(), program.size());
  const std::size_t programOnly = img.footprint();
  const uint8_t cfg[14] = {};
  img.write(0x300000, cfg, sizeof cfg);
  std::vector<uint8_t> eeprom(256, 0x33);
  img.write(0xF00000, eeprom.data(), eeprom.size());
  EXPECT_EQ(img.size(), 0xF00100u);
  // The program fills 0x8000 / cPageSize pages; the 14 bytes at 0x300000 and the 256 bytes at
  // 0xF00000 add one page each, and the megabytes between them add none.
  EXPECT_EQ(img.pageCount(), 0x8000 / tHexFile::cPageSize + 2);
  EXPECT_LT(img.footprint() - programOnly, 3 * tHexFile::cPageSize);
}

// ---------------------------------------------------------------------------------------------
// The file

TEST(HexRead, FileFaultsGiveTheirMessages) {
  const GermanTexts german;
  const auto inLine = HexText::InLine;
  // Line numbers count from 1. In the checksum case the third record sums to 01 + 02 + 03 = 06 and
  // would need FA, so FB fails. Types 2, 3 and 5 are known but refused, with another message than
  // the unknown types 6 and 0xFF. A missing EOF is reported without a line number.
  const struct {
    const char* what;
    std::string text;
    QString message;
  } cases[] = {
      {"empty file", "", HexText::NoEof()},
      {"no EOF", Lines({Data(0, {1, 2})}), HexText::NoEof()},
      {"blank line after EOF", kEof + "\r\n\r\n", inLine(2, HexText::DataAfterEof())},
      {"record after EOF", Lines({kEof, Data(0, {1})}), inLine(2, HexText::DataAfterEof())},
      {"checksum in line 3", Lines({Data(0, {1}), Data(1, {2}), ":0100020003FB", kEof}),
       inLine(3, HexText::ChecksumError())},
      {"no colon", Lines({Data(0, {1}), "0100000001FE"}), inLine(2, HexText::RecordMarkMissing())},
      {"empty line", Lines({"", kEof}), inLine(1, HexText::RecordMarkMissing())},
      {"bad digit", Lines({":01000000X1FE", kEof}), inLine(1, "'X1' ist kein gültiger Integerwert")},
      {"bad non-ASCII digit", ":0\xC3\xA4\r\n", inLine(1, "'0ä' ist kein gültiger Integerwert")},
      {"short line", Lines({":0100", kEof}), inLine(1, "'' ist kein gültiger Integerwert")},
      {"ext. segment address", Lines({Rec(2, 0, {0x10, 0}), kEof}),
       inLine(1, HexText::RecordTypeNotImplemented())},
      {"start segment address", Lines({Rec(3, 0, {0, 0, 0, 0}), kEof}),
       inLine(1, HexText::RecordTypeNotImplemented())},
      {"start linear address", Lines({Rec(5, 0, {0, 0, 0, 0}), kEof}),
       inLine(1, HexText::RecordTypeNotImplemented())},
      {"unknown type", Lines({Data(0, {1}), Rec(6, 0, {}), kEof}), inLine(2, HexText::UnknownRecordType())},
      {"type 0xFF", Lines({Rec(0xFF, 0, {}), kEof}), inLine(1, HexText::UnknownRecordType())},
      {"ext. linear address with one byte", Lines({Rec(4, 0, {0x30}), kEof}),
       inLine(1, HexText::RangeError())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadError(c.text), c.message);
  }
  // The table builds its expected texts with InLine as well, so a change of its wording would pass
  // there; this literal pins it down.
  EXPECT_EQ(HexText::InLine(3, HexText::ChecksumError()),
            QStringLiteral("Fehler in Zeile 3: \r\nChecksummen-Fehler"));
}

TEST(HexRead, MissingFileAndFileOnDisk) {
  const GermanTexts german;
  TempHexFile dir;
  const QString missing = dir.path(QStringLiteral("none.hex"));
  EXPECT_EQ(Message([&] { ReadHexFile(missing); }), "Hex-File " + missing + " nicht gefunden!");

  const tHexFile img = ReadHexFile(dir.write(Lines({Data(0x0200, {0x1D}), kEof})));
  EXPECT_EQ(img.size(), 0x201u);
  EXPECT_EQ(img[0x200], 0x1D);
}

TEST(HexRead, LineBreaksAndEndOfFile) {
  const std::string body = Data(0, {0xAA});
  // CR LF, LF and CR all end a line, the break after the EOF record may be absent, and a UTF-8
  // byte order mark before the first colon is skipped.
  for (const std::string& text :
       {body + "\r\n" + kEof, body + "\r\n" + kEof + "\r\n", body + "\n" + kEof + "\n",
        body + "\r" + kEof + "\r", "\xEF\xBB\xBF" + body + "\n" + kEof}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Read(text)[0], 0xAA);
  }
  // Two breaks after EOF: the second ends an empty line 3.
  EXPECT_EQ(ReadError(body + "\n" + kEof + "\n\n"), HexText::InLine(3, HexText::DataAfterEof()));
}

TEST(HexRead, RecordsBuildTheImage) {
  // Records are applied in file order, so a later one wins where two overlap.
  const tHexFile image = Read(Lines({
      Data(0x0000, {0x01, 0x02, 0x03, 0x04}),
      Data(0x0010, {0x10}),  // gap 0x0004..0x000F
      Data(0x0002, {0xEE}),  // overwrites 0x0002
      Data(0x0008, {}),      // count 0: writes nothing
      kEof,
  }));
  EXPECT_EQ(image.size(), 0x11u);
  EXPECT_EQ(image[0x01], 0x02);
  EXPECT_EQ(image[0x02], 0xEE);
  EXPECT_EQ(image[0x03], 0x04);
  for (uint64_t a = 0x04; a < 0x10; ++a) EXPECT_EQ(image[a], 0xFF) << a;
  EXPECT_EQ(image[0x10], 0x10);

  // Count 0 beyond the end: no byte written, but the image still grows to the record's address.
  const tHexFile grown = Read(Lines({Data(0x0000, {0x01}), Data(0x0100, {}), kEof}));
  EXPECT_EQ(grown.size(), 0x100u);
  EXPECT_EQ(grown.pageCount(), 1u);
}

TEST(HexRead, ExtendedLinearAddress) {
  // The upper address holds until the next type 4 record and is 0 before the first. Going back to
  // 0 at the end does not shrink the image: its size stays 0xF00000 + 0x10 + 1.
  const tHexFile image = Read(Lines({
      Data(0x7FFF, {0x7F}),
      ":020000040030CA",  // configuration memory 0x300000
      Data(0x0000, {0xC1, 0xC2}),
      Rec(rtExtLinAdr, 0x1234, {0x00, 0xF0, 0x99}),  // offset and third byte are not used
      Data(0x0010, {0xEE}),
      ExtLin(0x0000),
      Data(0x0001, {0x01}),
      kEof,
  }));
  EXPECT_EQ(image.size(), 0xF00011u);
  EXPECT_EQ(image[0x000001], 0x01);
  EXPECT_EQ(image[0x007FFF], 0x7F);
  EXPECT_EQ(image[0x300000], 0xC1);
  EXPECT_EQ(image[0x300001], 0xC2);
  EXPECT_EQ(image[0xF00010], 0xEE);
  EXPECT_EQ(image[0xF0000F], 0xFF);
  EXPECT_LT(image.footprint(), 4 * (tHexFile::cPageSize + 256));

  // Top of the 32-bit address space: the image reaches past 4 GB without overflowing.
  const tHexFile top = Read(Lines({ExtLin(0xFFFF), Data(0xFFFF, {0xAB, 0xCD}), kEof}));
  EXPECT_EQ(top.size(), 0x100000001u);
  EXPECT_EQ(top[0x100000000u], 0xCD);
}

TEST(HexRead, AnImageKeepsOnlyTheAddressesOfItsWindow) {
  const std::string text = Lines({
      Data(0x7FFE, {0x01, 0x02, 0x03}),  // across the end of the window
      ":020000040030CA",
      Data(0x0000, {0xC1, 0xC2}),
      ExtLin(0x00F0),
      Data(0x0010, {0xEE}),
      kEof,
  });
  // This image stores bytes only for 0 to 0x7FFF. Of the record at 0x7FFE, 01 and 02 are kept and
  // 03, at 0x8000, is dropped; dropped bytes read as 0xFF like a gap.
  tHexFile image(0, 0x8000);
  ReadHexText(QByteArrayView(text.data(), qsizetype(text.size())), image);
  EXPECT_EQ(image.size(), 0xF00011u);  // every record still counts
  EXPECT_EQ(image[0x7FFF], 0x02);
  EXPECT_EQ(image[0x8000], 0xFF);
  EXPECT_EQ(image[0x300000], 0xFF);
  EXPECT_EQ(image.pageCount(), 1u);
  // A fault outside the window is still found.
  const std::string bad = Lines({":020000040030CA", ":0100000001FF", kEof});
  tHexFile other(0, 0x8000);
  EXPECT_EQ(Message([&] { ReadHexText(QByteArrayView(bad.data(), qsizetype(bad.size())), other); }),
            HexText::InLine(2, HexText::ChecksumError()));
}

TEST(HexRead, AFileReadInBlocksGivesWhatItsTextGives) {
  // Far more lines than one block holds, with every kind of line break falling on block boundaries.
  for (const std::string& lineBreak : {std::string("\r\n"), std::string("\n"), std::string("\r")}) {
    std::string text;
    for (int a = 0; a < 0x60000; a += 16) {
      // A record's offset has 16 bits, so each 64 KB needs a new upper address: a = 0x10000 gives
      // ExtLin(1) and restarts the offsets at 0.
      if ((a & 0xFFFF) == 0) text += ExtLin(uint16_t(a >> 16)) + lineBreak;
      std::vector<uint8_t> d(16);
      // Neighbouring records differ (they start with 00, 30, 60, ...), so a record lost or shifted
      // at a block boundary changes the bytes.
      for (int i = 0; i < 16; ++i) d[i] = uint8_t(a * 3 + i);
      text += Data(uint16_t(a), d) + lineBreak;
    }
    const std::string good = text + kEof + lineBreak;
    TempHexFile dir;
    tHexFile fromFile;
    ReadHexFile(dir.write(good), fromFile);
    const tHexFile fromText = Read(good);
    ASSERT_EQ(fromFile.size(), fromText.size());
    // The step is no multiple of the 16-byte record length, so the samples hit changing positions
    // within the records. It misses the last address, 0x5FFFF, which is compared separately below.
    for (uint64_t a = 0; a < fromText.size(); a += 997) ASSERT_EQ(fromFile[a], fromText[a]) << a;
    EXPECT_EQ(fromFile[0x5FFFF], fromText[0x5FFFF]);

    // A fault far into the file names the same line; so does a line longer than a block.
    for (const std::string& bad : {text + ":0100000001FF" + lineBreak + kEof,
                                   text + ":" + std::string(300000, '0') + lineBreak + kEof, text}) {
      const QString path = dir.write(bad, "bad.hex");
      EXPECT_EQ(Message([&] { ReadHexFile(path); }), ReadError(bad));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The program image

TEST(ProgramMemory, StartsZeroedAndNotLoaded) {
  const tProgramMemory mem;
  EXPECT_FALSE(mem.loaded());
  for (std::size_t a = 0; a < tProgramMemory::cSize; ++a) ASSERT_EQ(mem[a], 0x00) << a;
}

TEST(ProgramMemory, LoadOneKilobyteListsItAndFillsTheRestWithFF) {
  std::vector<std::string> lines;
  for (int a = 0; a < 1024; a += 16) {
    std::vector<uint8_t> d(16);
    // Each byte repeats the low byte of its address, so address 0x1D must be listed as "001D 1D".
    for (int i = 0; i < 16; ++i) d[i] = uint8_t(a + i);
    lines.push_back(Data(uint16_t(a), d));
  }
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  text += kEof + "\r\n";

  TempHexFile dir;
  const QString path = dir.write(text);
  tProgramMemory mem;
  const tHexLoadResult r = mem.LoadHexFile(path);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(mem.loaded());
  EXPECT_EQ(r.fileName, QFileInfo(path).absoluteFilePath());
  EXPECT_TRUE(r.memoLines.isEmpty());
  ASSERT_EQ(r.listed, 1024u);
  const QStringList listing = mem.Listing(r.listed);
  ASSERT_EQ(listing.size(), 1024);
  EXPECT_EQ(listing.front(), QStringLiteral("0000 00"));
  EXPECT_EQ(listing[0x1D], QStringLiteral("001D 1D"));
  EXPECT_EQ(listing.back(), QStringLiteral("03FF FF"));
  // The last loaded byte is 0xFF, the same as the filler, so the one before it shows that the data
  // reaches the end of the kilobyte.
  EXPECT_EQ(mem[0x3FE], 0xFE);
  for (std::size_t a = 0x400; a < tProgramMemory::cSize; ++a) ASSERT_EQ(mem[a], 0xFF) << a;
}

TEST(ProgramMemory, OnlyTheFirst32KBAreTakenOver) {
  TempHexFile dir;
  tProgramMemory mem;
  const tHexLoadResult r = mem.LoadHexFile(dir.write(Lines({
      Data(0x0200, {0x1D}),
      Data(0x8000, {0x80}),  // just above the program image
      ":020000040030CA",
      Data(0x0000, {0x30}),
      ExtLin(0x00F0),
      Data(0x0000, {0xF0}),
      kEof,
  })));
  ASSERT_TRUE(r.ok);
  // The file's addresses reach 0xF00000, but the listed count stops at the size of the program
  // image.
  ASSERT_EQ(r.listed, 0x8000u);
  const QStringList listing = mem.Listing(r.listed);
  ASSERT_EQ(listing.size(), 0x8000);
  EXPECT_EQ(listing[0x200], QStringLiteral("0200 1D"));
  EXPECT_EQ(listing.back(), QStringLiteral("7FFF FF"));
  // Two records have offset 0 under other upper addresses. Neither 0x30 nor 0xF0 may end up at
  // address 0 of the program.
  EXPECT_EQ(mem[0x0000], 0xFF);
  EXPECT_EQ(mem[0x0200], 0x1D);
  EXPECT_EQ(mem[0x7FFF], 0xFF);
}

TEST(ProgramMemory, FailedLoadLeavesTheImageAsItWas) {
  const GermanTexts german;
  TempHexFile dir;
  tProgramMemory fresh;
  const QString bad = dir.write(Lines({Data(0, {1}), Data(1, {2}), ":0100020003FB", kEof}), "bad.hex");
  const tHexLoadResult r = fresh.LoadHexFile(bad);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.fileName.isEmpty());
  // A failed load does not throw; the reader's message becomes the only memo line.
  EXPECT_EQ(r.memoLines, QStringList{HexText::InLine(3, HexText::ChecksumError())});
  EXPECT_FALSE(fresh.loaded());
  EXPECT_EQ(fresh[0], 0x00);

  tProgramMemory mem;
  ASSERT_TRUE(mem.LoadHexFile(dir.write(Lines({Data(0, {0x42}), kEof}), "good.hex")).ok);
  const auto before = mem.bytes();
  const QString missing = dir.path(QStringLiteral("missing.hex"));
  // A bad checksum, a missing file and a file without an EOF record each fail in their own way,
  // and after each the earlier good image must still be there and count as loaded.
  for (const QString& file : {bad, missing, dir.write("", "empty.hex")}) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_FALSE(mem.LoadHexFile(file).ok);
    EXPECT_TRUE(mem.loaded());
    EXPECT_EQ(mem.bytes(), before);
  }
  EXPECT_EQ(mem.LoadHexFile(missing).memoLines, QStringList{"Hex-File " + missing + " nicht gefunden!"});
}
