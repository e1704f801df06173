// Restore of the registers found at the start of an earlier factory calibration run.

#include <gtest/gtest.h>

#include <QFile>

#include "CalibrationTestSupport.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/FactoryCalibration.h"

namespace {

using FactoryRestoreTest = CalibrationFixture;

// The file is closed, and so flushed, when f goes out of scope, before a test lets the calibration
// read it. An older file of the same name is replaced.
void WriteText(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

TEST_F(FactoryRestoreTest, EarlierRunIsRestored) {
  connect(QStringLiteral("1=TXA,rev=02.00,drift=4"), 1);
  sim::SimTransmitter& tx = *transmitter(1);
  const auto drifted = bytes(1, sim::SimTransmitter::kSecondary, 12, 4);
  {
    // The first object ends with this block, so the restore below works through a new object that
    // has only the record file to go by, as after a restart of the program.
    tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
    QStringList plate;
    ASSERT_TRUE(fc.Open(plate));
    ASSERT_TRUE(fc.Confirm(0));
    for (double p : {mDMU.SpanStartInBar(), mDMU.SpanEndInBar(), mDMU.SpanStartInBar()}) {
      OnSim([&] { tx.setAppliedPressureBar(p); });
      ASSERT_TRUE(fc.Confirm(p));
    }
    fc.Finish(QDate::currentDate().addYears(1));
  }
  // If the calibration had left the registers alone, the comparison after Restore would hold
  // without any restore.
  ASSERT_NE(bytes(1, sim::SimTransmitter::kSecondary, 12, 4), drifted);
  mPrompter.mShown.clear();

  tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(fc.Open(plate));
  ASSERT_EQ(fc.RecordCount(), 1);
  EXPECT_NE(fc.RecordDate(1), QStringLiteral("----"));
  EXPECT_EQ(fc.RecordDate(2), QStringLiteral("----"));
  ASSERT_TRUE(fc.Restore(1));
  EXPECT_EQ(bytes(1, sim::SimTransmitter::kSecondary, 12, 4), drifted);
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::Restored).arg(1)});
  OnSim([&] { tx.setAppliedPressureBar(0.0); });
  // With drift=4 the signal at the range start lies 4 % of the span of 50000 too low: 10000 - 2000
  // = 8000.
  EXPECT_NEAR(OnSim([&] { return tx.fieldValueDigits(); }), 8000,
              2);  // the drifted registers are in effect again
}

TEST_F(FactoryRestoreTest, ReadsEitherDecimalSeparatorAndRefusesIncompleteRecords) {
  connect(QStringLiteral("1=TXB"), 1);
  tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(fc.Open(plate));
  // Section 1 mixes comma and point, 2 lacks OldKB, 3 has letters for OldKA, and 4 has two
  // separators in OldKA and no date. All four count as records; only Restore refuses the bad ones.
  WriteText(fc.RecordFilePath(),
            "[1]\r\nDate=01.02.2024 10:00:00\r\nOldKA=3600,5\r\nOldKB=14.25\r\n"
            "[2]\r\nDate=02.02.2024 10:00:00\r\nOldKA=4000\r\n"
            "[3]\r\nDate=03.02.2024 10:00:00\r\nOldKA=abc\r\nOldKB=15\r\n"
            "[4]\r\nOldKA=1.5.0\r\nOldKB=15\r\n");
  ASSERT_EQ(fc.RecordCount(), 4);
  EXPECT_EQ(fc.RecordDate(4), QStringLiteral("----"));

  const struct {
    int section;
    const char* badKey;
  } refused[] = {{2, "OldKB"}, {3, "OldKA"}, {4, "OldKA"}};
  for (const auto& r : refused) {
    mSpy->clear();
    mPrompter.mShown.clear();
    EXPECT_FALSE(fc.Restore(r.section));
    // In section 2 OldKA=4000 is valid by itself and still must not be written, so both values
    // have to be checked before the first write.
    EXPECT_TRUE(writesTo(1).empty()) << r.section;  // nothing made up goes into the device
    EXPECT_EQ(
        mPrompter.texts(),
        QStringList{CalText::Text(CalText::RecordIncomplete).arg(r.section).arg(QLatin1String(r.badKey))});
  }

  mPrompter.mShown.clear();
  ASSERT_TRUE(fc.Restore(1));
  float ka = 0, kb = 0;
  // Reads the registers back from the device, so the check doesn't rest on values held by fc.
  tCalibrationRegisters regs(mDMU, mPrompter);
  ASSERT_TRUE(regs.ReadKA(ka));
  ASSERT_TRUE(regs.ReadKB(kb));
  EXPECT_FLOAT_EQ(ka, 3600.5f);
  EXPECT_FLOAT_EQ(kb, 14.25f);
}

TEST_F(FactoryRestoreTest, FailedWriteOrActivationStopsAndIsReported) {
  connect(QStringLiteral("1=M7X"), 1);
  tFactoryCalibration fc(mDMU, mPrompter, mDataDir.path());
  QStringList plate;
  ASSERT_TRUE(fc.Open(plate));
  // The ZS register of this device is a signed two-byte value: -5 fits, 40000 is above 32767.
  WriteText(fc.RecordFilePath(), "[1]\nDate=x\nOldZS=-5\nOldFS=20100\n[2]\nOldZS=40000\nOldFS=1\n");

  // A register value the device cannot hold is refused like a missing one.
  EXPECT_FALSE(fc.Restore(2));
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::RecordIncomplete).arg(2).arg("OldZS")});

  mPrompter.mShown.clear();
  mSpy->clear();
  OnSim([&] { transmitter(1)->applyCommonOption(QStringLiteral("abort"), QStringLiteral("0x08000021")); });
  EXPECT_FALSE(fc.Restore(1));
  // ZS is written first, so its failure is the one reported.
  EXPECT_EQ(mPrompter.texts(), QStringList{CalText::Text(CalText::RestoreWriteFailed).arg("ZS")});
  // No activation after the failed write.
  for (const CanMsg& m : mSpy->seen()) EXPECT_NE(m.Id, 0u);

  // Code 0 switches the refusals off again, and the same record then restores without reopening.
  OnSim([&] { transmitter(1)->applyCommonOption(QStringLiteral("abort"), QStringLiteral("0")); });
  mPrompter.mShown.clear();
  ASSERT_TRUE(fc.Restore(1));
  // -5 as low byte 251 at 118 and high byte 255 at 119.
  EXPECT_EQ(bytes(1, sim::SimTransmitter::kSecondary, 118, 2), (std::vector<uint8_t>{251, 255}));
}

}  // namespace
