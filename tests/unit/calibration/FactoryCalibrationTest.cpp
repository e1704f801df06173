// The factory calibration procedure against simulated transmitters whose registers are off.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CalibrationTestSupport.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/FactoryCalibration.h"
#include "common/TProfileFile.h"

namespace {

using FactoryCalibrationTest = CalibrationFixture;

// Where each type keeps its two registers: memory and first cell, byte count.
struct RegisterCells {
  int memory, first, count;
};
// The 4 cells hold two 2-byte integer registers: 12 to 15 for the TXA family, 118 to 121 for the
// M7X. Any other type falls through to primary memory, where two 4-byte floats fill cells 65 to
// 72; the cancel test uses that branch for the TXB.
RegisterCells CellsOf(tDMUType t) {
  if (IsTXAFamily(t)) return {sim::SimTransmitter::kSecondary, 12, 4};
  if (t == dtM7X) return {sim::SimTransmitter::kSecondary, 118, 4};
  return {sim::SimTransmitter::kPrimary, 65, 8};
}

// The three register examples fit old + raise * (target - first signal) / (second signal - first
// signal): 20000 + 100 * 1000 / 500 = 20200, 2.0 + 1.0 * 1000 / 250 = 6.0 and 30000 + 100 * 100 /
// 500 = 30020. The test itself rounds the two integer results before comparing.
TEST(FactoryCalibrationMath, WorkedExamples) {
  // Span register: old FS 20000, spans 49000 (old), 49500 (raised by 100), target 50000.
  EXPECT_DOUBLE_EQ(double(std::nearbyint(tFactoryCalibration::NewRegister(20000, 100, 49000, 49500, 50000))),
                   20200.0);
  // Float span coefficient: old KB 2.0, spans 49000 and 49250 (raised by 1.0), target 50000.
  EXPECT_FLOAT_EQ(float(tFactoryCalibration::NewRegister(2.0, 1.0, 49000, 49250, 50000)), 6.0f);
  // Zero register: old ZS 30000, signals 9900 and 10400 (raised by 100), target 10000.
  EXPECT_DOUBLE_EQ(double(std::nearbyint(tFactoryCalibration::NewRegister(30000, 100, 9900, 10400, 10000))),
                   30020.0);
  // Targets: range start, 0.5 % of the span above it, range end.
  EXPECT_EQ(tFactoryCalibration::TargetSignal(0.0, 0.0, 10.0), 10000.0);
  // The signal runs from 10000 at the range start to 60000 at its end, so 0.05 in a span of 10 is
  // 0.005 * 50000 = 250 digits above the start.
  EXPECT_EQ(tFactoryCalibration::TargetSignal(0.05, 0.0, 10.0), 10250.0);
  EXPECT_EQ(tFactoryCalibration::TargetSignal(10.0, 0.0, 10.0), 60000.0);
  EXPECT_EQ(tFactoryCalibration::TargetSignal(-1.0 + 0.13, -1.0, 25.0), 10250.0);
  // A range that starts where it ends has no span to divide by, so an exception must come instead
  // of a target.
  EXPECT_THROW(tFactoryCalibration::TargetSignal(1.0, 2.0, 2.0), eUtils);
}

// Runs the three steps with the simulated pressure at the reference each time.
void RunSteps(tFactoryCalibration& fc, sim::SimTransmitter& tx, double start, double end, int steps = 3) {
  // A failed ASSERT in a helper leaves only this function and the calling test carries on, so the
  // callers check the state or the registers afterwards.
  ASSERT_TRUE(fc.Confirm(0.0));  // settings confirmed
  // The start pressure comes twice: the third step measures there again after the step at the
  // range end.
  const double refs[] = {start, end, start};
  for (int i = 0; i < steps; ++i) {
    OnSim([&] { tx.setAppliedPressureBar(refs[i]); });
    ASSERT_TRUE(fc.Confirm(refs[i])) << "step " << i;
  }
}

TEST_F(FactoryCalibrationTest, FullRunReachesTheTargetsAndWritesTheRecord) {
  const struct {
    const char* devices;
    const char* activation;  // what makes the registers effective
  } cases[] = {{"1=TXA,rev=02.00,drift=4", "nmt"},
               {"1=TXA,rev=01.09,drift=-3,range=0..2.5", "ise"},
               {"1=TXB,drift=5", "nmt"},
               {"1=M7X,drift=-6", "nmt"},
               {"1=5200,drift=3", "nmt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    connect(QString::fromLatin1(c.devices), 1);
    sim::SimTransmitter& tx = *transmitter(1);
    const double start = mDMU.SpanStartInBar(), end = mDMU.SpanEndInBar();
    OnSim([&] { tx.setAppliedPressureBar(start); });
    // Makes sure the drift took effect: 500 digits are 1 % of the span, and a device already on
    // target would pass the later signal checks uncalibrated.
    ASSERT_GT(std::abs(int(tx.fieldValueDigits()) - 10000), 500);  // off by several per cent

    tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
    QStringList plate;
    ASSERT_TRUE(fc.Open(plate));
    mSpy->clear();
    RunSteps(fc, tx, start, end);
    EXPECT_EQ(fc.State(), tFactoryCalibration::csCalibrationFinished);
    const std::vector<CanMsg> frames = mSpy->seen();
    // 0x601 is the SDO request identifier of node 1 (0x600 + node number), so this looks for an
    // access to object 0x20FD. The search after it looks for identifier 0, which carries NMT
    // commands, with 0x81, reset node, in the first byte.
    const bool ise = std::any_of(frames.begin(), frames.end(),
                                 [](const CanMsg& m) { return m.Id == 0x601 && IndexOf(m) == 0x20FD; });
    const bool nmt = std::any_of(frames.begin(), frames.end(),
                                 [](const CanMsg& m) { return m.Id == 0 && m.Data[0] == 0x81; });
    EXPECT_EQ(ise, QLatin1String(c.activation) == QLatin1String("ise"));
    EXPECT_EQ(nmt, QLatin1String(c.activation) == QLatin1String("nmt"));
    fc.Finish(QDate::currentDate().addYears(1));
    EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();

    // The signal is measured afresh at both ends, since state and record alone don't show that the
    // new registers took effect.
    OnSim([&] { tx.setAppliedPressureBar(start); });
    EXPECT_NEAR(OnSim([&] { return tx.fieldValueDigits(); }), 10000, 2);
    OnSim([&] { tx.setAppliedPressureBar(end); });
    EXPECT_NEAR(OnSim([&] { return tx.fieldValueDigits(); }), 60000, 2);

    TProfileFile record(fc.RecordFilePath());
    EXPECT_EQ(record.sections(), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(record.readString(QStringLiteral("1"), QStringLiteral("Date"), {}).isEmpty());
    const bool integer = fc.Family() == tRegisterFamily::Integer;
    for (const char* key : {"OldZS", "OldFS", "NewZS", "NewFS", "OldKA", "OldKB", "NewKA", "NewKB"}) {
      // Keys ending in S belong to the integer family, those ending in A or B to the float family.
      // Comparing the two flags gives true for OldFS on an integer device and OldKB on a float
      // one, false for mixed pairs, so keys of the wrong family must be absent.
      const bool wanted = integer == (QByteArray(key).endsWith('S'));
      EXPECT_EQ(!record.readString(QStringLiteral("1"), QLatin1String(key), {}).isEmpty(), wanted) << key;
    }
    if (integer) {
      EXPECT_EQ(record.readString(QStringLiteral("1"), QStringLiteral("NewFS"), {}),
                QString::number(fc.mNew_FS));
    } else {
      double kb = 0;
      ASSERT_TRUE(tCalibrationRecordFile::ParseNumber(
          record.readString(QStringLiteral("1"), QStringLiteral("NewKB"), {}), kb));
      EXPECT_FLOAT_EQ(float(kb), fc.mNew_KB);
    }
    // The next case expects section 1 again; if its device led to the same file name, a file left
    // here would make its run number 2.
    QFile::remove(fc.RecordFilePath());
  }
}

// Each device is cancelled after 0, 1, 2 and 3 steps. The register bytes are taken before Open and
// must be the same again after Cancel.
TEST_F(FactoryCalibrationTest, CancelAtEachStepWritesTheOldRegistersBack) {
  for (const char* devices : {"1=TXA,rev=02.00,drift=4", "1=TXB,drift=-4", "1=M7X,drift=5"}) {
    for (int steps = 0; steps <= 3; ++steps) {
      SCOPED_TRACE(std::string(devices) + " after step " + std::to_string(steps));
      connect(QString::fromLatin1(devices), 1);
      sim::SimTransmitter& tx = *transmitter(1);
      const RegisterCells cells = CellsOf(mDMU.DMUType());
      const auto before = bytes(1, cells.memory, cells.first, cells.count);
      tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
      QStringList plate;
      ASSERT_TRUE(fc.Open(plate));
      RunSteps(fc, tx, mDMU.SpanStartInBar(), mDMU.SpanEndInBar(), steps);
      // From the second step on a register must have changed; without that, the comparison after
      // Cancel would prove nothing.
      if (steps > 1) {
        EXPECT_NE(bytes(1, cells.memory, cells.first, cells.count), before);
      }
      mSpy->clear();
      // With 0 steps only the settings were confirmed, so no old registers are known and Cancel
      // has nothing to write back.
      ASSERT_EQ(fc.Cancel(), steps == 0 ? tFactoryCalibration::tCancelResult::NothingToRestore
                                        : tFactoryCalibration::tCancelResult::Restored);
      EXPECT_EQ(bytes(1, cells.memory, cells.first, cells.count), before);
      if (steps == 0) {
        EXPECT_TRUE(mSpy->seen().empty());  // nothing read yet: nothing is written
        EXPECT_TRUE(mPrompter.mShown.isEmpty());
      } else {
        ASSERT_EQ(mPrompter.mShown.size(), 1);
        EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);  // the write-back notice
        // Back in effect after the reset: the field value is the drifted one of the start.
        OnSim([&] { tx.setAppliedPressureBar(mDMU.SpanStartInBar()); });
        EXPECT_GT(std::abs(int(tx.fieldValueDigits()) - 10000), 500);
      }
      mPrompter.mShown.clear();
    }
  }
}

TEST_F(FactoryCalibrationTest, FailedOldRegisterReadStartsNoRecord) {
  connect(QStringLiteral("1=TXB"), 1);
  tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(fc.Open(plate));
  ASSERT_TRUE(fc.Confirm(0));
  // Set only after the settings were confirmed, so that the refusal, an SDO abort with this code,
  // hits the first step, which reads the old registers.
  OnSim([&] { transmitter(1)->applyCommonOption(QStringLiteral("abort"), QStringLiteral("0x06020000")); });
  EXPECT_FALSE(fc.Confirm(0.0));
  EXPECT_EQ(fc.State(), tFactoryCalibration::csWaitForMBA);
  // With the old values unknown there is nothing a later Cancel could write back, and nothing a
  // record could offer for a restore.
  EXPECT_FALSE(fc.mDoParamRestore);
  EXPECT_EQ(fc.RecordCount(), 0);
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::ReadRegistersFailed)});
}

TEST_F(FactoryCalibrationTest, TargetOutsideTheSignalRangeStopsTheStep) {
  connect(QStringLiteral("1=TXB"), 1);
  tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(fc.Open(plate));
  ASSERT_TRUE(fc.Confirm(0));
  mSpy->clear();
  EXPECT_FALSE(fc.Confirm(-5.0));  // 10000 - 25000: below 0
  EXPECT_EQ(fc.State(), tFactoryCalibration::csWaitForMBA);
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(CalText::Text(CalText::StepStopped)));
  // No register was written in the step.
  for (const auto& w : writesTo(1)) EXPECT_NE(w.index, 0x20FF);
}

TEST_F(FactoryCalibrationTest, OpeningNamesTheRecordFileAfterTheHeadAndKeepsItInTheDataFolder) {
  connect(QStringLiteral("1=TXA,rev=02.00"), 1);
  // A head number that would lead out of the data folder.
  sim::SimTransmitter& tx = *transmitter(1);
  const char head[] = "../.";
  for (int i = 0; i < 4; ++i) tx.setMemoryByte(sim::SimTransmitter::kSecondary, 0x47 + i, uint8_t(head[i]));
  tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(fc.Open(plate));
  EXPECT_EQ(plate.first(), CalText::Text(CalText::HeadNumber) + QStringLiteral("../."));
  const QFileInfo file(fc.RecordFilePath());
  EXPECT_EQ(file.absolutePath(), QDir(mDataDir.path()).absolutePath());
  // The pair of dots becomes two underscores and the slash a third, while the single dot at the
  // end stays, so the name has no path part left.
  EXPECT_EQ(file.fileName(), QStringLiteral("___. 24-37.ini"));
  // One range line: a device in bar has no second range in bar behind it.
  ASSERT_EQ(plate.size(), 3);
  EXPECT_EQ(plate[1], ResourceHandler.getResourceString(138) + QStringLiteral("0.000 .. 16.000 bar"));
  EXPECT_EQ(plate.last(), CalText::Text(CalText::ManufacturingDate) + QStringLiteral("24-37"));
}

// The number comes from the highest numeric section, not from the count or the last one: sections
// 1 and 3 give 4 and leave the gap at 2, and 7 followed by 1 gives 8. Names such as notes and -1
// don't count.
TEST(CalibrationRecordFile, NewRunIsNumberedAboveTheHighestAndNoSectionIsOverwritten) {
  const struct {
    const char* file;
    int next;
  } cases[] = {
      {"", 1},
      {"[1]\r\nDate=a\r\nOldKA=1\r\nOldKB=2\r\n[3]\r\nDate=c\r\nOldKA=5\r\nOldKB=6\r\n", 4},
      {"[2]\r\nDate=b\r\n[notes]\r\nx=1\r\n[03]\r\nDate=d\r\n[3]\r\nDate=c\r\n", 4},
      {"[7]\r\nDate=g\r\n[-1]\r\n[1]\r\nDate=a\r\n", 8},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = dir.filePath(QStringLiteral("0815 14-37.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.file);
    f.close();
    TProfileFile before(path);
    const QByteArray old = before.data();
    tCalibrationRecordFile record(path);
    QString error;
    ASSERT_EQ(record.StartRecord(QStringLiteral("new"), tRegisterFamily::Float, 0, 0, 9.5f, 8.5f, error),
              c.next);
    ASSERT_TRUE(record.FinishRecord(c.next, tRegisterFamily::Float, 0, 0, 1.5f, 2.5f, error));
    // Every earlier section stays as it was; the new run holds its own keys only.
    TProfileFile after(path);
    EXPECT_TRUE(after.data().startsWith(old));
    EXPECT_EQ(after.keys(QString::number(c.next)), (QStringList{"Date", "OldKA", "OldKB", "NewKA", "NewKB"}));
    EXPECT_EQ(record.Runs().last(), c.next);
    EXPECT_TRUE(record.Run(c.next).finished);
  }
  // A float is written with the fewest digits that read back as the same float.
  double back = 0;
  const QString text = tCalibrationRecordFile::FloatText(15.99482f);
  // A system with a decimal comma writes 15,99482, so the expected text is built from the locale.
  EXPECT_EQ(text, "15" + QLocale::system().decimalPoint() + "99482");
  ASSERT_TRUE(tCalibrationRecordFile::ParseNumber(text, back));
  EXPECT_EQ(float(back), 15.99482f);
}

// Each replaced character turns into one underscore, so the length stays: C:*? becomes C___. An
// empty head still yields a lone underscore, which keeps the name from beginning with the blank.
TEST(CalibrationRecordFileName, OnlySafeCharacters) {
  const struct {
    const char* head;
    const char* date;
    const char* name;
  } cases[] = {{"0815", "14-37", "0815 14-37.ini"},    {"..", "14-37", "__ 14-37.ini"},
               {"a/b\\c", "01-02", "a_b_c 01-02.ini"}, {"x\x01y\x7f", "..", "x_y_ __.ini"},
               {"", "14-37", "_ 14-37.ini"},           {"C:*?", "<>|\"", "C___ ____.ini"}};
  for (const auto& c : cases)
    EXPECT_EQ(tCalibrationRecordFile::FileName(QString::fromLatin1(c.head), QString::fromLatin1(c.date)),
              QString::fromLatin1(c.name))
        << c.head;
}

}  // namespace
