// The EEPROM editor against simulated transmitters: read and write per device type, the checksums of the
// TX-B family, Fill FF, and the dump file's save and load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "device/DeviceErrorText.h"
#include "eeprom/EepromDumpFile.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/EepromImage.h"
#include "eeprom/EepromStruktur.h"
#include "sim/transmitters/SimTransmitter.h"
#include "unit/device/DeviceTestSupport.h"

namespace {

// Runs the editor against the simulated devices. Editor and tests work on the same mDMU, mImage
// and mStruktur, so a test prepares cells in mImage, starts a pass and then compares mImage with
// the memory of the simulated device.
class EepromEditorTest : public DeviceBusFixture {
 protected:
  void connect(uint8_t node) {
    uint32_t err = 0;
    ASSERT_TRUE(mDMU.Connect(node, err, mPrompter));
  }
  // Only for nodes that are simulated transmitters: for another kind of node the cast yields null,
  // which must not be dereferenced.
  sim::SimTransmitter& device(uint8_t id) { return *dynamic_cast<sim::SimTransmitter*>(node(id)); }
  // The callbacks append to the fixture's lists and do not empty them, so a test with several
  // passes has to clear the lists it compares before each pass. They capture this and must not
  // outlive the fixture.
  tEepromEditorOutput output() {
    tEepromEditorOutput out;
    out.monitorLine = [this](const QString& t) { mMonitor << t; };
    out.listingLine = [this](const QString& t) { mListing << t; };
    out.progress = [this](const QString& t) { mProgress << t; };
    return out;
  }

  tEepromImage mImage;
  tEepromStruktur mStruktur;
  // Has to stay below mImage and mStruktur: members are constructed in the order of their
  // declaration, and the editor is built from both.
  tEepromEditor mEditor{mDMU, mPrompter, mImage, mStruktur};
  QStringList mMonitor, mListing, mProgress;
  QTemporaryDir mDir;
};

TEST_F(EepromEditorTest, ReadFillsTheCellsOfEachType) {
  openDevices(QStringLiteral("1=TXB;2=TXA;3=M7X"));
  // The row count is one more than the number of full rows of 16 cells: 256 cells give 16 + 1 = 17
  // and 128 cells give 8 + 1 = 9. The M-7* with its 255 cells also comes to 17.
  const struct {
    uint8_t node;
    bool ise;
    int cells;
    int rows;
    int memory;  // sim memory of cell n (TX-A: cell n - 1 of subindex n)
    int shift;
  } cases[] = {{1, false, 256, 17, 0, 0},
               {2, false, 128, 9, 0, 1},
               {2, true, 128, 9, 1, 1},
               {3, false, 255, 17, 0, 0},
               {3, true, 255, 17, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "node " << int(c.node) << " ise " << c.ise);
    connect(c.node);
    mListing.clear();
    // A leftover value in the last cell. Types with fewer than 256 cells do not read it, so it
    // must have turned into "##" after the pass and not survive from the device read before.
    mImage.SetCell(255, QStringLiteral("77"));
    const tEepromPassResult r = mEditor.Read(c.ise, output());
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.failed, 0);
    ASSERT_EQ(mListing.size(), c.cells);
    EXPECT_EQ(mListing.first().left(3), QStringLiteral("00\t"));
    // Samples every seventh cell. The start at shift keeps the memory index from going negative on
    // the TX-A, where cell 1 is memory byte 0, cell 8 is byte 7 and so on.
    for (int n = c.shift; n < c.cells; n += 7)
      EXPECT_EQ(mImage.Cell(n), tEepromImage::HexByte(device(c.node).memoryByte(c.memory, n - c.shift))) << n;
    // Cells past the type's range stay marked as unread: 128 to 255 for the TX-A, just 255 for the
    // M-7*. For the TX-B the loop has nothing to check.
    for (int n = c.cells; n < 256; ++n) EXPECT_EQ(mImage.Cell(n), QStringLiteral("##")) << n;
  }
  // TX-B: the memo lists 00 to FF with the cell values; M-7*: a notice before each pass.
  EXPECT_EQ(mPrompter.texts(), (QStringList{QStringLiteral("Reading the M-70 EEPROM!"),
                                            QStringLiteral("Reading the M-70 flash!")}));
}

TEST_F(EepromEditorTest, TXBListingAndACellThatDoesNotAnswer) {
  openDevices(QStringLiteral("1=TXB"));
  connect(1);
  // Takes away subindex 0x10 after the connect, so the device answers that one read with the abort
  // 0x06090011 (subindex does not exist) while the other cells still answer.
  OnSim([&] { device(1).remove(0x20FF, 0x10); });
  const tEepromPassResult r = mEditor.Read(false, output());
  EXPECT_EQ(r.failed, 1);
  // The failed cell gets no listing line, hence 256 - 1. The pass goes on behind it, as the last
  // line for cell FF shows.
  ASSERT_EQ(mListing.size(), 255);
  EXPECT_EQ(mListing.last(), QStringLiteral("FF\t") + mImage.Cell(0xFF));
  EXPECT_EQ(mImage.Cell(0x10), QStringLiteral("##"));
  ASSERT_EQ(mMonitor.size(), 1);
  // The line names the cell by number, grid row and column, then the device's error.
  EXPECT_EQ(mMonitor.first(), QStringLiteral("EEPROM cell 10 (row 1x, column x0) not read: ") +
                                  DeviceErrorText(SDO_ABORT, 0x06090011, 0, 1));
  // The figure behind the slash is the number of the last cell, not the count of cells: 256 cells
  // run from 0/255 to 255/255.
  EXPECT_EQ(mProgress.first(), QStringLiteral("0/255"));
  EXPECT_EQ(mProgress.last(), QStringLiteral("255/255"));
}

TEST_F(EepromEditorTest, SilentDeviceLeavesEveryCellUnread) {
  openDevices(QStringLiteral("1=TXB,silent;2=TXB"));
  // Set by hand because a silent device cannot be connected to. The short timeout keeps 256
  // unanswered reads from taking long.
  mDMU.setDMUType(dtTXB);
  mDMU.mNodeID = 1;
  mDMU.mTimeout = 2;
  const tEepromPassResult r = mEditor.Read(false, output());
  // The pass does not stop at the first timeout: each cell is tried, counted as failed and
  // reported with a line of its own.
  EXPECT_EQ(r.failed, 256);
  EXPECT_EQ(mMonitor.size(), 256);
  EXPECT_TRUE(mListing.isEmpty());
  for (int n = 0; n < 256; ++n) ASSERT_EQ(mImage.Cell(n), QStringLiteral("##"));
}

TEST_F(EepromEditorTest, UnknownTypeSendsNothing) {
  openDevices(QStringLiteral("1=TXB"));
  for (tDMUType t : {dtUnknown, dtNoDMU, dtCRV_J1939}) {
    mDMU.setDMUType(t);
    // Node 1 is on the bus and would answer, so an empty spy shows that the type was rejected
    // before anything was sent.
    mDMU.mNodeID = 1;
    mSpy->clear();
    EXPECT_THROW(mEditor.Read(false, output()), eSendaro);
    EXPECT_THROW(mEditor.Write(false, output()), eSendaro);
    EXPECT_TRUE(mSpy->requestsTo(1).empty());
  }
}

// The range written is narrower than the range read: cell 0 is left out for all types, so 255, 127
// and 254 cells are sent. On the TX-A cell 1 is memory byte 0, which is why its shift is 1 here
// too.
TEST_F(EepromEditorTest, WriteCoversTheCellsOfEachType) {
  openDevices(QStringLiteral("1=TXB;2=TXA;3=M7X"));
  const struct {
    uint8_t node;
    bool ise;
    int first, last;
    int memory, shift;
  } cases[] = {{1, false, 1, 255, 0, 0},
               {2, false, 1, 127, 0, 1},
               {2, true, 1, 127, 1, 1},
               {3, false, 1, 254, 0, 0},
               {3, true, 1, 254, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "node " << int(c.node) << " ise " << c.ise);
    connect(c.node);
    // Fills the range with valid bytes first, because Write refuses the whole pass if a cell in
    // its range is not a byte. It also gives cell 0xFF of the TX-B the device's present value,
    // which the loop below leaves alone.
    mEditor.Read(c.ise, output());
    // The bootloader flag (TX-B cell 0xFF) keeps its value; every other written cell gets a new one.
    for (int n = c.first; n <= c.last; ++n)
      if (!(c.node == 1 && n == 0xFF)) mImage.SetByte(n, uint32_t(n ^ 0xA5));
    mMonitor.clear();
    mProgress.clear();
    // Taken before the write as the reference for the check at the end of the loop.
    const uint8_t cell0 = device(c.node).memoryByte(c.memory, 0);
    const tEepromPassResult r = mEditor.Write(c.ise, output());
    EXPECT_EQ(r.failed, 0) << mMonitor.join('\n').toStdString();
    EXPECT_EQ(r.cells, c.last - c.first + 1);
    EXPECT_EQ(mProgress.last(), QStringLiteral("%1/%2").arg(c.last).arg(c.last - c.first + 1));
    // n ^ 0xA5 is a different byte for each cell, so data landing one cell off would be noticed.
    // Cell 1 carries A4 and must arrive in memory byte 1, or in byte 0 on the TX-A.
    for (int n = c.first; n <= c.last; ++n) {
      if (!(c.node == 1 && n == 0xFF)) {
        ASSERT_EQ(device(c.node).memoryByte(c.memory, n - c.shift), uint8_t(n ^ 0xA5)) << n;
      }
    }
    // With a shift of 1, memory byte 0 belongs to cell 1 and is written, so the comparison makes
    // sense only where cell and memory byte have the same number.
    if (c.shift == 0) {
      EXPECT_EQ(device(c.node).memoryByte(c.memory, 0), cell0);  // cell 0 is never written
    }
  }
  // Looks for one notice instead of comparing the whole list, as the reads in the loop leave their
  // notices there too.
  EXPECT_TRUE(mPrompter.texts().contains(QStringLiteral("Writing the M-70 flash!")));
}

TEST_F(EepromEditorTest, TXAWriteRightAfterAReadEndsWithoutAConversionError) {
  // The read fills subindices 0..127; the write covers 1..127 and so finds no "##" cell.
  openDevices(QStringLiteral("2=TXA"));
  connect(2);
  mEditor.Read(false, output());
  // Drops the requests of the read, so that what follows counts the write alone.
  mSpy->clear();
  tEepromPassResult r;
  EXPECT_NO_THROW(r = mEditor.Write(false, output()));
  EXPECT_EQ(r.cells, 127);
  EXPECT_EQ(r.rows, 9);
  const auto requests = mSpy->requestsTo(2);
  ASSERT_EQ(requests.size(), 127u);
  // Byte 3 of an SDO request is the subindex. With 127 requests from subindex 1 to 127, one
  // request per cell is sent.
  EXPECT_EQ(requests.front().Data[3], 1);
  EXPECT_EQ(requests.back().Data[3], 127);
}

TEST_F(EepromEditorTest, WriteChecksEveryCellBeforeTheFirstIsSent) {
  openDevices(QStringLiteral("1=TXB"));
  connect(1);
  mEditor.Read(false, output());
  // Kept so that each case starts from valid cells and has exactly one bad one.
  const QStringList good = mImage.Cells();
  const struct {
    int cell;
    const char* text;
    const char* message;
  } cases[] = {
      {1, "Z0", "Cell $01 (line 2 of the file): '$Z0' is not a valid integer value. Nothing was written."},
      {4, "##", "Cell $04 (line 5 of the file): '$##' is not a valid integer value. Nothing was written."},
      {0x20, "1FF", "Cell $20 (line 33 of the file): '$1FF' is not a byte (00 to FF). Nothing was written."},
      {0xFF, "", "Cell $FF (line 256 of the file): '$' is not a valid integer value. Nothing was written."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    mImage.SetCells(good);
    mImage.SetCell(c.cell, QString::fromLatin1(c.text));
    mSpy->clear();
    try {
      mEditor.Write(false, output());
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "written";
    } catch (const eSendaro& e) {
      EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
    }
    // The case with cell 0xFF is the telling one: the bad cell is the last of the range, and still
    // none of the 254 good cells before it was sent.
    EXPECT_TRUE(mSpy->requestsTo(1).empty());
  }
  // Cell 0 is never written, so what it holds does not stop a write.
  mImage.SetCells(good);
  mImage.SetCell(0, QStringLiteral("##"));
  EXPECT_NO_THROW(mEditor.Write(false, output()));
}

TEST_F(EepromEditorTest, ChecksumsOfTheTXBFamily) {
  openDevices(QStringLiteral("1=TXB;2=TXA"));
  connect(1);
  mEditor.FillFF();
  EXPECT_TRUE(mEditor.CalcCS());
  // Seven rows of 16 cells, 00 to 6F, are each covered by a checksum cell in 79 to 7F. With FF
  // throughout, a row adds up to 16 * 0xFF = 0xFF0; the low byte is F0, and 0xFF - 0xF0 = 0x0F.
  for (int n = 0; n < 256; ++n)
    EXPECT_EQ(mImage.Cell(n), (n >= 0x79 && n <= 0x7F) ? QStringLiteral("0F") : QStringLiteral("FF")) << n;

  // A cell that is not hexadecimal warns with its position and adds the digits before it.
  mImage.SetCell(0x00, QStringLiteral("##"));
  // The reported position counts the '$' put before the text: in "$##" the first bad character is
  // the second, in "$1G" the third. The digit 1 still goes into the sum, while "##" adds 0.
  mImage.SetCell(0x01, QStringLiteral("1G"));
  EXPECT_TRUE(mEditor.CalcCS());
  EXPECT_EQ(mPrompter.texts(),
            (QStringList{QStringLiteral("Error at position: 2"), QStringLiteral("Error at position: 3")}));
  // 14 * 0xFF + 0 + 1 = 0xDF3; 255 - 0xF3 = 0x0C.
  EXPECT_EQ(mImage.Cell(0x7F), QStringLiteral("0C"));

  // The simulated TX-B's own factory rows add up to 0xFF with their checksums.
  mEditor.Read(false, output());
  // A copy, because CalcCS writes its results into mImage. Unchanged checksum cells mean that the
  // device and the editor use the same formula.
  const tEepromImage read = mImage;
  EXPECT_TRUE(mEditor.CalcCS());
  for (int n = 0x79; n <= 0x7F; ++n) EXPECT_EQ(mImage.Cell(n), read.Cell(n)) << n;

  mPrompter.mShown.clear();
  connect(2);
  // Emptied after the connect, so the comparison sees only what CalcCS itself shows.
  mPrompter.mShown.clear();
  EXPECT_FALSE(mEditor.CalcCS());
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("Only possible with TX-B!")});
}

TEST_F(EepromEditorTest, SaveAndLoadRoundTrip) {
  openDevices(QStringLiteral("1=TXB,serial=12345"));
  connect(1);
  mEditor.Read(false, output());
  // Unread, invalid and empty cells go through the file as they are. Neither Save nor Load checks
  // for hex digits; that happens when the cells are written to a device.
  mImage.SetCell(0x10, QStringLiteral("##"));
  mImage.SetCell(0x11, QStringLiteral("x"));
  mImage.SetCell(0x12, QString());
  const tEepromImage saved = mImage;
  const QString path = mDir.filePath(EepromDumpFile::DefaultName(mDMU.Serialnumber()));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/12345 EEPROM.mch")));
  // The paths in mFiles stand for the user's answers to the file dialogs and are used up in order,
  // so Save and the later Load each need one.
  mPrompter.mFiles << path;
  ASSERT_TRUE(mEditor.Save());

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_EQ(bytes.count("\r\n"), 256);
  EXPECT_TRUE(bytes.startsWith(mImage.Cell(0).toLatin1() + "\r\n"));

  // Overwrites the image, so that equal cells after Load can only come from the file.
  mEditor.FillFF();
  mPrompter.mFiles << path;
  ASSERT_TRUE(mEditor.Load());
  for (int n = 0; n < 256; ++n) ASSERT_EQ(mImage.Cell(n), saved.Cell(n)) << n;
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
}

TEST_F(EepromEditorTest, ShortOrMissingDumpFileChangesNothing) {
  openDevices(QStringLiteral("1=TXB"));
  connect(1);
  const QString shortFile = mDir.filePath(QStringLiteral("short.mch"));
  QByteArray text;
  // One line short of the 256 that a dump file needs.
  for (int i = 0; i < 255; ++i) text += "AB\r\n";
  {
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Differs from the AB in the file, so a load that copied lines before noticing the early end
  // would show up in the cells.
  mEditor.FillFF();
  mPrompter.mFiles << shortFile << mDir.filePath(QStringLiteral("missing.mch"));
  EXPECT_FALSE(mEditor.Load());
  EXPECT_FALSE(mEditor.Load());
  for (int n = 0; n < 256; ++n) ASSERT_EQ(mImage.Cell(n), QStringLiteral("FF")) << n;
  // Both failures are reported, but not alike: a file that is too short is an error, one that
  // cannot be opened a warning.
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_EQ(mPrompter.mShown[0].text, QStringLiteral("End of file!"));
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_TRUE(mPrompter.mShown[1].text.startsWith(QStringLiteral("File access error")));
  EXPECT_EQ(mPrompter.mShown[1].kind, IPrompter::Kind::Warning);
}

TEST_F(EepromEditorTest, LoadReadsOnlyARegularFileOfADumpFilesSize) {
  openDevices(QStringLiteral("1=TXB"));
  connect(1);
  // More than a dump file holds, though its first 256 lines would do; and a file that never ends.
  const QString big = mDir.filePath(QStringLiteral("big.mch"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 20000 lines of 4 bytes make 80000 bytes, above the limit of 65536 named in the message.
    for (int i = 0; i < 20000; ++i) f.write("AB\r\n");
  }
  mEditor.FillFF();
  // /dev/zero delivers bytes without end, so it has to be refused for its kind; reading up to the
  // end of the file would not return.
  mPrompter.mFiles << big << QStringLiteral("/dev/zero");
  EXPECT_FALSE(mEditor.Load());
  EXPECT_FALSE(mEditor.Load());
  for (int n = 0; n < 256; ++n) ASSERT_EQ(mImage.Cell(n), QStringLiteral("FF")) << n;
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_TRUE(mPrompter.mShown[0].text.contains(QStringLiteral("more than 65536 bytes")))
      << mPrompter.mShown[0].text.toStdString();
  EXPECT_TRUE(mPrompter.mShown[1].text.contains(QStringLiteral("/dev/zero is not a regular file")))
      << mPrompter.mShown[1].text.toStdString();
}

TEST(EepromDumpFileTest, ParsesLineEndsAndCountsLines) {
  QByteArray crlf, lf;
  for (int i = 0; i < 256; ++i) {
    crlf += QByteArray::number(i, 16) + "\r\n";
    lf += QByteArray::number(i, 16) + "\n";
  }
  const auto a = EepromDumpFile::Parse(crlf);
  // A line after the 256th is ignored, and bare LF gives the same cells as CRLF.
  const auto b = EepromDumpFile::Parse(lf + "extra\r\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->at(255), QStringLiteral("ff"));
  // The last line may lack its line end; an empty line counts.
  EXPECT_TRUE(EepromDumpFile::Parse(crlf.chopped(2)));
  // Cuts the text off just before the last "ff". What remains is 255 lines, the last with its line
  // end, and the nothing after that line end must not count as an empty 256th line.
  EXPECT_FALSE(EepromDumpFile::Parse(crlf.left(crlf.lastIndexOf("ff"))));
  EXPECT_FALSE(EepromDumpFile::Parse(QByteArray()));
  // Format and Parse undo each other, whatever line ends the first input had.
  EXPECT_EQ(EepromDumpFile::Parse(EepromDumpFile::Format(*a)), a);
}

TEST(EepromDumpFileTest, WriteReplacesTheFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("d.mch"));
  QStringList cells;
  for (int i = 0; i < 256; ++i) cells << QStringLiteral("%1").arg(i % 256, 2, 16, QLatin1Char('0'));
  // The old file has the same length as the new one, so only the contents can tell which of the
  // two a reader gets.
  ASSERT_TRUE(EepromDumpFile::Write(path, QStringList(256, QStringLiteral("00"))));
  // A reader that opened the old file keeps reading the old file whole while the new one replaces it.
  QFile reader(path);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  ASSERT_TRUE(EepromDumpFile::Write(path, cells));
  EXPECT_EQ(reader.readAll(), EepromDumpFile::Format(QStringList(256, QStringLiteral("00"))));
  QFile fresh(path);
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  EXPECT_EQ(fresh.readAll(), EepromDumpFile::Format(cells));
  QString error;
  // The directory does not exist, so nothing can be created there. Write must report this by its
  // result and fill the error text.
  EXPECT_FALSE(EepromDumpFile::Write(dir.filePath(QStringLiteral("no/such/dir.mch")), cells, &error));
  EXPECT_FALSE(error.isEmpty());
  // Only the finished file is ever seen under its name: no temporary file is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("d.mch")});
}

}  // namespace
