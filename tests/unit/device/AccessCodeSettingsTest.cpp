// The access codes come from the settings file; without entries the delivered codes apply.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DeviceTestSupport.h"
#include "device/AccessCodes.h"
#include "device/tAccessCodes.h"

namespace {

TEST(AccessCodeSettings, EntriesReplaceTheDeliveredCodes) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("sendaro.ini");
  EXPECT_EQ(tAccessCodes::FromSettings(ini).Memory, AccessCodes::kMemoryAccessCode);  // no file

  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A malformed entry (wrong length, non-ASCII) keeps the delivered code.
  f.write(
      "[Access_Codes]\nConfigurationAccessCode=ABCD\nMemoryAccessCode=TOOLONG\nCalibrationAccessCode=\n"
      "J1939ServiceKey=WXYZ\n");
  f.close();
  const tAccessCodes codes = tAccessCodes::FromSettings(ini);
  EXPECT_EQ(codes.Configuration, AccessCodes::pack('A', 'B', 'C', 'D'));
  EXPECT_EQ(codes.Memory, AccessCodes::kMemoryAccessCode);
  EXPECT_EQ(codes.Calibration, AccessCodes::kCalibrationAccessCode);
  EXPECT_EQ(std::string(codes.J1939ServiceKey.data(), 4), "WXYZ");

  // Any printable character belongs to a code, ";" and "\" too; a stray line does not spoil the file.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("stray line\n[access_codes]\nConfigurationAccessCode=A;CD\nMemoryAccessCode=A\\BC\n");
  f.close();
  const tAccessCodes special = tAccessCodes::FromSettings(ini);
  EXPECT_EQ(special.Configuration, AccessCodes::pack('A', ';', 'C', 'D'));
  EXPECT_EQ(special.Memory, AccessCodes::pack('A', '\\', 'B', 'C'));
}

using AccessCodeUseTest = DeviceBusFixture;

TEST_F(AccessCodeUseTest, TheDeviceObjectSendsTheCodesItWasGiven) {
  openHandBus();
  addTXA(1, 0x00020000).define(0x2200, 0, 0);
  tAccessCodes codes = tAccessCodes::Delivered();
  codes.Calibration = AccessCodes::pack('N', 'E', 'W', '1');
  mDMU.setAccessCodes(codes);
  mDMU.set(dtTXA, 1);
  uint32_t data = 0, err = 0;
  EXPECT_EQ(mDMU.WriteCalibrationAccessCode(data, err), 0);
  const auto frames = mSpy->requestsTo(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(DataOf(frames[0]), AccessCodes::pack('N', 'E', 'W', '1'));
}

}  // namespace
