// The diagnosis file: its lines per device type, failed reads, cancelling, and the atomic write.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "device/DeviceErrorText.h"
#include "eeprom/DiagnosisFile.h"
#include "unit/device/DeviceTestSupport.h"

namespace {

// Gives each test its own temporary directory, which QTemporaryDir removes with its contents at
// the end, so files written by one test are not seen by the next.
class DiagnosisFileTest : public DeviceBusFixture {
 protected:
  QTemporaryDir mDir;
};

TEST_F(DiagnosisFileTest, LineCountsPerType) {
  openDevices(QStringLiteral("1=TXB,serial=12345;2=TXA;3=M7X;4=TXAV1"));
  // The count for TX-B and M-7* splits up as 11 lines before the dump (index 0 to 10), 256 dump
  // lines (11 to 266) and the closing "*****" at 267, which makes 268. The two TX-A types give
  // five lines more.
  const struct {
    uint8_t node;
    int lines;
  } cases[] = {{1, 268}, {2, 273}, {3, 268}, {4, 273}};
  for (const auto& c : cases) {
    uint32_t err = 0;
    ASSERT_TRUE(mDMU.Connect(c.node, err, mPrompter));
    const QStringList l = DiagnosisFile::Lines(mDMU, mPrompter);
    ASSERT_EQ(l.size(), c.lines) << int(c.node);
    EXPECT_EQ(l[0], QStringLiteral("Diagnosis file for pressure transmitter!"));
    EXPECT_EQ(l[2], QStringLiteral("DMU-type\t") + DMUTypeName(mDMU.DMUType()));
    EXPECT_EQ(l[8], QStringLiteral("*****"));
    EXPECT_EQ(l[9], QStringLiteral("Read OD Index 1800h, Subindex1: "));
    // The value read from 1800h, subindex 1 is printed as eight hex digits and depends on the
    // node: node 1 gives 00000181, node 4 gives 00000184.
    EXPECT_EQ(l[10], QStringLiteral("%1").arg(0x180 + c.node, 8, 16, QLatin1Char('0')));
    EXPECT_EQ(l.last(), QStringLiteral("*****"));
    EXPECT_EQ(l[11].left(2), QStringLiteral("00"));
  }
}

TEST_F(DiagnosisFileTest, HeaderAndDumpOfATXB) {
  openDevices(QStringLiteral("1=TXB,serial=12345"));
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  const QStringList l = DiagnosisFile::Lines(mDMU, mPrompter);
  EXPECT_EQ(l[3], QStringLiteral("E#: \t2100"));
  EXPECT_EQ(l[4], QStringLiteral("S#: \t12345"));
  EXPECT_EQ(l[5], QStringLiteral("Rev:\t") + mDMU.RevisionNumber());
  // The dump starts at index 11, so the line of subindex n is l[11 + n]. A cell that was read is
  // its number followed directly by its value: 0x81 with value 01 gives "8101".
  EXPECT_EQ(l[11 + 0x81], QStringLiteral("8101"));  // node ID cell
  EXPECT_EQ(l[11 + 0x03], QStringLiteral("0354"));  // "T" of the device name
}

TEST_F(DiagnosisFileTest, SilentDeviceGivesAnErrorInEveryDumpLine) {
  openDevices(QStringLiteral("1=TXB,silent;2=TXB"));
  // A silent device cannot be connected to, so type and node ID are set by hand. The small timeout
  // matters because 257 reads run into it: the PDO identifier and 256 cells.
  mDMU.setDMUType(dtTXB);
  mDMU.mNodeID = 1;
  mDMU.mTimeout = 2;
  const QStringList l = DiagnosisFile::Lines(mDMU, mPrompter);
  ASSERT_EQ(l.size(), 268);
  const QString noAnswer = DeviceErrorText(SDO_TIMEOUT, 0, 0, 1);
  EXPECT_EQ(l[10], noAnswer);
  // A failed cell has a tab between number and error text, unlike a cell that was read. toUpper
  // acts on the number before the text is appended, so subindex 10 is "0A" and the error keeps its
  // own case.
  for (int sub = 0; sub < 256; ++sub)
    ASSERT_EQ(l[11 + sub], QStringLiteral("%1\t").arg(sub, 2, 16, QLatin1Char('0')).toUpper() + noAnswer);
}

TEST_F(DiagnosisFileTest, MenuCommandWritesAtomicallyAndCancelReadsNothing) {
  openDevices(QStringLiteral("1=TXB,serial=12345;7=FOREIGN"));
  uint32_t err = 0;
  ASSERT_TRUE(mDMU.Connect(1, err, mPrompter));
  // Connect has already sent requests to node 1. Without clearing the spy they would be taken for
  // reads of the cancelled command, which gets no path from mFiles.
  mSpy->clear();
  EXPECT_FALSE(DiagnosisFile::WriteDiagnosisFile(mDMU, mPrompter));  // cancelled
  EXPECT_TRUE(mSpy->requestsTo(1).empty());

  const QString path = mDir.filePath(DiagnosisFile::DefaultName(12345));
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Diagnosis 12345.txt")));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
  }
  QFile reader(path);
  // Opened before the command runs, so this handle stays with the old file's data when another
  // file takes over the name.
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  mPrompter.mFiles << path;
  ASSERT_TRUE(DiagnosisFile::WriteDiagnosisFile(mDMU, mPrompter));
  EXPECT_EQ(reader.readAll(), QByteArray("old\r\n"));  // the old file was replaced, not overwritten
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  // As many line ends as lines, so the last line is terminated as well.
  EXPECT_EQ(text.count("\r\n"), 268);
  EXPECT_EQ(mPrompter.texts().last(), QStringLiteral("Diagnosis file saved: ") + path);

  // A type without dump sections: the error before anything is read or written.
  mDMU.setDMUType(dtCRV_J1939);
  mSpy->clear();
  // A path is supplied here, so the command cannot end early as cancelled and the exception must
  // come from the device type.
  mPrompter.mFiles << mDir.filePath(QStringLiteral("j.txt"));
  EXPECT_THROW(DiagnosisFile::WriteDiagnosisFile(mDMU, mPrompter), eSendaro);
  EXPECT_TRUE(mSpy->requestsTo(1).empty());
  EXPECT_FALSE(QFile::exists(mDir.filePath(QStringLiteral("j.txt"))));
}

}  // namespace
