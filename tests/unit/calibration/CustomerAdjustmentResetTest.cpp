// The customer-adjustment reset of each device type, byte by byte.

#include <gtest/gtest.h>

#include "CalibrationTestSupport.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/CustomerAdjustmentReset.h"

namespace {

using CustomerAdjustmentResetTest = CalibrationFixture;

// The bytes written to 20FF, by subindex.
std::map<int, uint32_t> Bytes20FF(const std::vector<CalibrationFixture::Write>& writes) {
  // Keyed by subindex, so the order of the writes is lost and a second write to the same cell
  // replaces the first.
  std::map<int, uint32_t> out;
  for (const auto& w : writes)
    if (w.index == 0x20FF) out[w.sub] = w.data;
  return out;
}

// Lays the values on consecutive cells from first on: Expect(81, {0, 0}) stands for cells 81 and
// 82.
std::map<int, uint32_t> Expect(int first, std::initializer_list<uint32_t> values) {
  std::map<int, uint32_t> out;
  for (uint32_t v : values) out[first++] = v;
  return out;
}

TEST_F(CustomerAdjustmentResetTest, DirectWritesPerType) {
  const struct {
    const char* devices;
    std::map<int, uint32_t> bytes;
  } cases[] = {
      // TX-B 0..10 bar: offset 0, single 0.0, single 10.0 (00 00 20 41).
      {"1=TXB,range=0..10",
       [] {
         // Each value is a four-byte float, low byte first. The three blocks do not overlap, so
         // merge, which keeps an existing key, drops nothing.
         auto m = Expect(195, {0, 0, 0, 0});
         m.merge(Expect(187, {0, 0, 0, 0}));
         m.merge(Expect(191, {0x00, 0x00, 0x20, 0x41}));
         return m;
       }()},
      // TX-A 01.08, 0..16 bar: 1600000 = 00 6A 18 00 at 126..129.
      {"1=TXA,rev=01.08,range=0..16",
       [] {
         // Here the limits are integers in steps of 1/100000 bar: 16 x 100000 = 1600000 =
         // 0x186A00, low byte first.
         auto m = Expect(118, {0, 0, 0, 0});
         m.merge(Expect(122, {0, 0, 0, 0}));
         m.merge(Expect(126, {0x00, 0x6A, 0x18, 0x00}));
         return m;
       }()},
      // A range end of 2.5 bar is 250000 (90 D0 03 00), not the 200000 of rounding the limit first.
      {"1=TXA,rev=02.00,range=0..2.5",
       [] {
         auto m = Expect(118, {0, 0, 0, 0});
         m.merge(Expect(122, {0, 0, 0, 0}));
         m.merge(Expect(126, {0x90, 0xD0, 0x03, 0x00}));
         return m;
       }()},
      // TX-A V1: only the two offset bytes.
      {"1=TXAV1", Expect(81, {0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    connect(QString::fromLatin1(c.devices), 1);
    mSpy->clear();
    EXPECT_TRUE(ResetCustomerAdjustment(mDMU, mPrompter));
    // Comparing whole maps also catches a write to a cell the row does not list.
    EXPECT_EQ(Bytes20FF(writesTo(1)), c.bytes);
    EXPECT_TRUE(mPrompter.mShown.isEmpty());
  }
}

TEST_F(CustomerAdjustmentResetTest, M7XWritesItsEEPROMAndTheAdjustmentIsNeutralAfterAReset) {
  connect(QStringLiteral("1=M7X,range=-1..25"), 1);
  sim::SimTransmitter& tx = *transmitter(1);
  uint32_t err = 0;
  ASSERT_EQ(mDMU.WriteInputOffsetInBar(0.5, err), 0);
  ASSERT_EQ(mDMU.StoreParameters(err), 0);
  // The offset has to be in effect before the adjustment is reset, or finding 0 at the end would
  // prove nothing.
  ASSERT_EQ(mDMU.ResetNode(), 0u);
  ASSERT_NE(OnSim([&] { return tx.inputOffset(); }), 0.0);
  EXPECT_TRUE(ResetCustomerAdjustment(mDMU, mPrompter));
  // Three floats, low byte first: offset 0.0, range start -1.0 (0xBF800000) and range end 25.0
  // (0x41C80000).
  EXPECT_EQ(bytes(1, sim::SimTransmitter::kPrimary, 60, 12),
            (std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0xC8, 0x41}));
  ASSERT_EQ(mDMU.ResetNode(), 0u);
  EXPECT_EQ(OnSim([&] { return tx.inputOffset(); }), 0.0);
  EXPECT_EQ(OnSim([&] { return tx.scalingStart(); }), -1.0);
  EXPECT_EQ(tx.scalingEnd(), 25.0);
}

TEST_F(CustomerAdjustmentResetTest, OldTXACarriesTheCommunicationSettingsOver) {
  // Node 5 makes the node's part of the COB-ID visible: 0x180 + 5 = 0x185.
  connect(QStringLiteral("5=TXA,rev=01.07"), 5);
  mSpy->clear();
  EXPECT_TRUE(ResetCustomerAdjustment(mDMU, mPrompter));
  const auto writes = writesTo(5);
  ASSERT_GE(writes.size(), 11u);
  // Restoring the defaults also affects the communication settings, so they are written again
  // afterwards and then stored.
  EXPECT_EQ(writes[0].index, 0x1011);  // the defaults first
  auto cob = std::find_if(writes.begin(), writes.end(),
                          [](const auto& w) { return w.index == 0x1800 && w.sub == 1; });
  ASSERT_NE(cob, writes.end());
  EXPECT_EQ(cob->data, 0x180u);            // 0x185 read, the node's own part cleared
  EXPECT_EQ(writes.back().index, 0x1010);  // and stored
  // This revision is reset through its defaults alone, without direct writes to memory cells.
  for (const auto& w : writes) EXPECT_NE(w.index, 0x20FF);
}

TEST_F(CustomerAdjustmentResetTest, FailuresAreReportedPerByteAndTheSequenceGoesOn) {
  connect(QStringLiteral("1=TXB"), 1);
  OnSim([&] { transmitter(1)->applyCommonOption(QStringLiteral("abort"), QStringLiteral("0x08000021")); });
  mSpy->clear();
  EXPECT_FALSE(ResetCustomerAdjustment(mDMU, mPrompter));
  // Three values of four bytes: each byte is tried although the ones before it were refused, and
  // each has its own message.
  EXPECT_EQ(writesTo(1).size(), 12u);
  ASSERT_EQ(mPrompter.mShown.size(), 12);
  EXPECT_EQ(mPrompter.mShown[0].text, CalText::Text(CalText::ResetOffsetFailed) + QStringLiteral("195"));
  // The offset's four bytes come first, so message 4 is the first of the scaling and ends with its
  // cell, 187.
  EXPECT_EQ(mPrompter.mShown[4].text, CalText::Text(CalText::ResetScalingFailed) + QStringLiteral("187"));
}

TEST_F(CustomerAdjustmentResetTest, J1939TypeGetsNothing) {
  openDevices(QStringLiteral("4=CRVJ1939"));
  // The type is set by hand, without Connect, so any frame the spy hears would come from the
  // reset. Having nothing to do counts as success.
  mDMU.set(dtCRV_J1939, 4);
  EXPECT_TRUE(ResetCustomerAdjustment(mDMU, mPrompter));
  EXPECT_TRUE(mSpy->seen().empty());
}

}  // namespace
