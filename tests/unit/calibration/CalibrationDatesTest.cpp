// Calibration dates of each device type, and the customer's input offset and autozero.

#include <gtest/gtest.h>

#include "CalibrationTestSupport.h"
#include "calibration/CalibrationDates.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/InputOffset.h"
#include "common/TResourceHandler.h"

namespace {

using CalibrationDatesTest = CalibrationFixture;

// Each row writes one pair of dates and compares it with what the type gives back, as the types
// keep different parts. 1=TXA and 1=TXAV1 lose the day, so 15 March 2015 comes back as 1 March
// 2015. 1=TXB and 1=6400 keep the whole last date but no next one, for which the row holds a null
// QDate.
TEST_F(CalibrationDatesTest, WriteAndReadBackPerType) {
  const struct {
    const char* devices;
    QDate last, next;
    QDate readLast, readNext;  // what the device keeps of them; no next date where it keeps none
  } cases[] = {
      {"1=TXA,rev=02.00", {2015, 3, 15}, {2016, 3, 15}, {2015, 3, 1}, {2016, 3, 1}},
      {"1=TXB", {2015, 3, 15}, {2016, 3, 15}, {2015, 3, 15}, {}},
      {"1=6400", {2031, 12, 31}, {2032, 1, 1}, {2031, 12, 31}, {}},
      {"1=TXAV1", {2020, 7, 9}, {2021, 8, 10}, {2020, 7, 1}, {2021, 8, 1}},
      {"1=M7X", {2030, 1, 2}, {2031, 9, 7}, {2030, 1, 2}, {2031, 9, 7}},
      // The year 2000 is kept as 0 where two digits are kept.
      {"1=TXB", {2000, 5, 5}, {2001, 1, 1}, {2000, 5, 5}, {}},
      {"1=M7X", {2000, 2, 29}, {2000, 12, 31}, {2000, 2, 29}, {2000, 12, 31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    // Connecting also empties the prompter's list, so the check at the end of the loop sees only
    // messages from this row's Write and Read.
    connect(QString::fromLatin1(c.devices), 1);
    EXPECT_TRUE(CalibrationDates::Write(mDMU, mPrompter, c.last, c.next));
    QDate last, next;
    EXPECT_TRUE(CalibrationDates::Read(mDMU, mPrompter, last, next));
    EXPECT_EQ(last, c.readLast);
    EXPECT_EQ(next, c.readNext);
    EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  }
}

TEST_F(CalibrationDatesTest, StoredFieldsAndTheirOrder) {
  connect(QStringLiteral("1=TXB"), 1);
  // The connection may have sent downloads of its own; they must not count among the fields
  // checked by position below.
  mSpy->clear();
  CalibrationDates::Write(mDMU, mPrompter, QDate(2015, 3, 15), QDate(2016, 1, 1));
  auto w = writesTo(1);
  ASSERT_EQ(w.size(), 3u);
  // Day, month and year go out in this order, the year less 2000: 15 March 2015 gives 15, 3, 15.
  // The next date adds no fourth download.
  EXPECT_EQ((std::vector<std::pair<int, uint32_t>>{
                {w[0].index, w[0].data}, {w[1].index, w[1].data}, {w[2].index, w[2].data}}),
            (std::vector<std::pair<int, uint32_t>>{{0x2201, 15}, {0x2202, 3}, {0x2203, 15}}));

  connect(QStringLiteral("1=M7X"), 1);
  CalibrationDates::Write(mDMU, mPrompter, QDate(2030, 1, 2), QDate(2031, 9, 7));
  // Cells 13 to 15 hold the next date as day, month and two-digit year, so 7 September 2031 is 7,
  // 9, 31.
  EXPECT_EQ(bytes(1, sim::SimTransmitter::kPrimary, 13, 3), (std::vector<uint8_t>{7, 9, 31}));

  connect(QStringLiteral("1=TXA,rev=02.00"), 1);
  mSpy->clear();
  CalibrationDates::Write(mDMU, mPrompter, QDate(2015, 3, 15), QDate(2016, 3, 15));
  w = writesTo(1);
  // Besides the access code there are two downloads per date, each pair starting with the full
  // year. No day is sent, which is why the first of the month is read back.
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0].index, 0x2200);  // the access code first
  EXPECT_EQ(w[1].data, 2015u);
  EXPECT_EQ(w[3].data, 2016u);
}

TEST_F(CalibrationDatesTest, FailuresAndInvalidDates) {
  connect(QStringLiteral("1=TXB"), 1);
  // Month 0 forms no date: the read ends with an error and returns nothing.
  OnSim([&] { transmitter(1)->setMemoryByte(sim::SimTransmitter::kPrimary, 0x65, 0); });
  // A valid date goes in, so that the check after the exception can tell an untouched variable
  // from one that was cleared.
  QDate last(2000, 1, 1), next;
  EXPECT_THROW(CalibrationDates::Read(mDMU, mPrompter, last, next), eSendaro);
  EXPECT_EQ(last, QDate(2000, 1, 1));

  OnSim([&] { transmitter(1)->applyCommonOption(QStringLiteral("abort"), QStringLiteral("0x06020000")); });
  mSpy->clear();
  // A refused download makes the result false but does not end the sequence.
  EXPECT_FALSE(CalibrationDates::Write(mDMU, mPrompter, QDate(2015, 3, 15), QDate(2016, 3, 15)));
  EXPECT_EQ(writesTo(1).size(), 3u);  // every field is attempted
  // A date that could not be read is no date, never one made up; the message says why.
  QString reason;
  // Unlike the impossible month above, a refused read does not throw. It returns false and clears
  // last, which still held 1 January 2000 from before.
  EXPECT_FALSE(CalibrationDates::Read(mDMU, mPrompter, last, next, &reason));
  EXPECT_TRUE(last.isNull());
  EXPECT_TRUE(next.isNull());
  EXPECT_FALSE(reason.isEmpty());
  // Three refused fields give one write message, not three. The read that threw showed none,
  // otherwise the list would be longer.
  EXPECT_EQ(mPrompter.texts(),
            (QStringList{CalText::Text(CalText::WriteDateFailed),
                         CalText::Text(CalText::ReadDateFailed) + QLatin1Char('\n') + reason}));

  // Only the type in the device object changes here; the simulated node stays as it was. For this
  // type Write throws instead of returning false.
  mDMU.set(dtCRV_J1939, 1);
  EXPECT_THROW(CalibrationDates::Write(mDMU, mPrompter, last, next), eSendaro);
}

TEST_F(CalibrationDatesTest, AYearTheDeviceCannotHoldIsRefusedBeforeAnythingIsSent) {
  // The two-digit types take 2000 to 2099. 2255 is refused although 255 would still fit into a
  // byte, so the limit is the two digits and not the size of the cell.
  const struct {
    const char* devices;
    QDate last, next;
    int refusedYear;  // 0: written
  } cases[] = {
      {"1=TXB", {1999, 12, 31}, {2001, 1, 1}, 1999},      {"1=TXB", {2255, 12, 31}, {2001, 1, 1}, 2255},
      {"1=TXB", {2099, 12, 31}, {2300, 1, 1}, 0},  // no next date kept: its year does not matter
      {"1=M7X", {2024, 1, 1}, {2300, 1, 1}, 2300},        {"1=M7X", {2000, 1, 1}, {2099, 12, 31}, 0},
      {"1=TXA,rev=02.00", {2024, 1, 1}, {2300, 1, 1}, 0},  // full years
  };
  for (const auto& c : cases) {
    // Several rows share a device string, so the trace needs the dates as well to tell which one
    // failed.
    SCOPED_TRACE((QString::fromLatin1(c.devices) + QLatin1Char(' ') + c.last.toString(Qt::ISODate) +
                  QLatin1Char(' ') + c.next.toString(Qt::ISODate))
                     .toStdString());
    connect(QString::fromLatin1(c.devices), 1);
    mSpy->clear();
    mPrompter.mShown.clear();
    EXPECT_EQ(CalibrationDates::Write(mDMU, mPrompter, c.last, c.next), c.refusedYear == 0);
    if (c.refusedYear == 0) continue;
    EXPECT_TRUE(writesTo(1).empty());  // no access code, no field
    // One message names the year that does not fit, even where the other date is fine, as with
    // 2024 and 2300 on 1=M7X.
    ASSERT_EQ(mPrompter.texts().size(), 1);
    EXPECT_TRUE(mPrompter.texts().first().contains(QString::number(c.refusedYear)));
  }
}

TEST_F(CalibrationDatesTest, OffsetInAnotherUnitStoredOrDiscarded) {
  connect(QStringLiteral("1=TXB,range=0..10"), 1);
  // The reference holds only while the bus stays open: another connect clears the simulation and
  // the node with it.
  sim::SimTransmitter& tx = *transmitter(1);
  const uint8_t psi = 6;
  // Written in psi, kept in bar; Cancel at the store question discards it at the reset.
  mPrompter.mAnswers = {IPrompter::Cancel};
  EXPECT_EQ(InputOffset::Write(mDMU, mPrompter, 14.50377, psi), InputOffset::tOutcome::Discarded);
  EXPECT_EQ(OnSim([&] { return tx.inputOffset(); }), 0.0);
  mPrompter.mAnswers = {IPrompter::Yes};
  EXPECT_EQ(InputOffset::Write(mDMU, mPrompter, 14.50377, psi), InputOffset::tOutcome::Stored);
  // 14.50377 psi is 1 bar, so the device must hold 1.0 whatever unit the caller used.
  EXPECT_NEAR(OnSim([&] { return tx.inputOffset(); }), 1.0, 1e-6);
  double value = 0;
  ASSERT_TRUE(InputOffset::Read(mDMU, mPrompter, psi, value));
  EXPECT_NEAR(value, 14.50377, 1e-4);
  // Each Write asks the store question once, whatever the answer, and Read asks nothing.
  EXPECT_EQ(mPrompter.texts(),
            (QStringList{ResourceHandler.getResourceString(151), ResourceHandler.getResourceString(151)}));
}

TEST_F(CalibrationDatesTest, AutozeroCancelledWritesNothingAndDoneTakesTheAppliedPressure) {
  connect(QStringLiteral("1=TXA,rev=02.00,range=0..16"), 1);
  sim::SimTransmitter& tx = *transmitter(1);
  OnSim([&] { tx.setAppliedPressureBar(0.25); });
  mSpy->clear();
  mPrompter.mAnswers = {IPrompter::Cancel};
  EXPECT_EQ(InputOffset::Autozero(mDMU, mPrompter), InputOffset::tOutcome::Discarded);
  // The question comes before any traffic: after Cancel there is not even a read request on the
  // bus.
  EXPECT_TRUE(mSpy->seen().empty());
  // Ok confirms that the pressure may be taken as zero, Yes answers the store question that
  // follows.
  mPrompter.mAnswers = {IPrompter::Ok, IPrompter::Yes};
  EXPECT_EQ(InputOffset::Autozero(mDMU, mPrompter), InputOffset::tOutcome::Stored);
  // Starts away from the expected 0, so a call that left it unset would fail the check.
  double bar = 1;
  uint32_t err = 0;
  ASSERT_EQ(mDMU.GetPressureValueInBar(bar, err), 0);
  // The 0.25 bar are still applied; the reading is 0 because the offset now takes them up.
  EXPECT_NEAR(bar, 0.0, 1e-3);
}

}  // namespace
