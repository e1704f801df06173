/*
 * Pins the shared helpers to fixed results: interpolation, the key filter of input fields, the
 * delay, times counted in days and the text lines of an SDO value. Refusals are checked by the
 * exact message of the eUtils they throw, so a changed wording fails here too. The key filter
 * depends on the default QLocale of the whole process; its tests therefore set the locale first
 * and put the system locale back as their last step.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "can/SdoValueText.h"
#include "common/Utils.h"

namespace {

TEST(Interpolate, StraightLineAndRefusals) {
  // Halfway through 0..10 lies halfway through 10000..60000: 10000 + 50000 * 5 / 10 = 35000.
  EXPECT_DOUBLE_EQ(Interpolate(10000, 60000, 0, 10, 5), 35000);
  EXPECT_DOUBLE_EQ(Interpolate(10000, 60000, 0, 10, 0), 10000);
  EXPECT_DOUBLE_EQ(Interpolate(10000, 60000, 0, 10, 10), 60000);
  try {
    // The first pair of arguments is the signal range, the second the MBA and MBE range. With 5,5
    // and 2,2 both are empty, and the message names the 2, which shows that the second pair is
    // checked first.
    Interpolate(5, 5, 2, 2, 1);  // both equal: the MBA message wins
    FAIL();
  } catch (const eUtils& e) {
    EXPECT_EQ(e.message(), "MBA = MBE (2.000000) ist unzulässig!");
  }
  try {
    Interpolate(5, 5, 1, 2, 1);
    FAIL();
  } catch (const eUtils& e) {
    EXPECT_EQ(e.message(), "SignalBA = SignalBE (5.000000) ist unzulässig!");
  }
}

// One key press: the field's text, cursor and selection before it, and what the filter makes of
// the key. A maxLength of 0 sets no limit, as the rows with text and a 0 still accept keys.
struct KeyCase {
  const char* text;
  int cursor;
  int selection;
  QChar key;
  tKeyFilterFlags flags;
  int maxLength;
  QChar expected;  // QChar(0) = rejected
};

TEST(FilterKey, DecidesOnEachKey) {
  // The C locale has the point as decimal separator, which the row turning a typed comma into a
  // point relies on.
  QLocale::setDefault(QLocale::c());
  const QChar rejected(0);
  const KeyCase cases[] = {
      // upper case, maximum length 2, hexadecimal
      {"", 0, 0, u'a', 0x0068, 2, u'A'},
      {"A", 1, 0, u'b', 0x0068, 2, u'B'},
      {"AB", 2, 0, u'C', 0x0068, 2, rejected},
      {"AB", 0, 2, u'C', 0x0068, 2, u'C'},  // replaces the selection: not refused by the length
      {"AB", 2, 0, QChar(8), 0x0068, 2, QChar(8)},
      {"", 0, 0, u'G', 0x0068, 2, rejected},
      {"", 0, 0, u'-', 0x0068, 2, rejected},
      {"", 0, 0, u'$', 0x0068, 2, rejected},
      // minus and decimal
      {"1", 1, 0, u',', 0x0003, 0, u'.'},
      {"", 0, 0, u'-', 0x0003, 0, u'-'},
      {"-", 1, 0, u'5', 0x0003, 0, u'5'},
      {"5", 1, 0, u'-', 0x0003, 0, rejected},
      {"1.5", 3, 0, u'.', 0x0003, 0, rejected},
      {"", 0, 0, u'a', 0x0003, 0, rejected},
      // hexadecimal with prefix
      {"", 0, 0, u'$', kfHexPrefix, 0, u'$'},
      {"$", 1, 0, u'f', kfHexPrefix, 0, u'f'},
      {"$F", 2, 0, u'$', kfHexPrefix, 0, rejected},
      {"FFFFFFFFFFFFFFF", 15, 0, u'F', kfHex, 0, rejected},  // beyond a 64-bit integer
      // letters, umlauts, extra characters, control keys
      {"", 0, 0, u'z', kfLetters | kfUpperCase, 0, u'Z'},
      {"", 0, 0, u'ä', kfUmlauts | kfUpperCase, 0, u'Ä'},
      {"", 0, 0, u'ä', kfLetters, 0, rejected},
      {"12", 2, 0, u'a', kfDigits | kfLetters, 0, u'a'},
      {"", 0, 0, QChar(22), 0, 0, QChar(22)},
      {"", 0, 0, u'!', kfDigits, 0, rejected},
  };
  for (const KeyCase& c : cases) {
    // FilterKey changes the key in place, so it gets a copy; the table's key is still needed for
    // the failure text.
    QChar key = c.key;
    FilterKey(QString::fromUtf8(c.text), c.cursor, c.selection, key, c.flags, {}, c.maxLength);
    EXPECT_EQ(key, c.expected) << "text \"" << c.text << "\" key " << QString(c.key).toStdString()
                               << " flags " << std::hex << c.flags;
  }
  // The slash is neither a digit nor a letter; it passes because it is in the set and kfExtraChars
  // is given along with it.
  tExtraChars extra;
  extra.set('/');
  QChar slash = u'/';
  FilterKey(QStringLiteral("12"), 2, 0, slash, kfDigits | kfExtraChars, extra, 0);
  EXPECT_EQ(slash, QChar(u'/'));
  QLocale::setDefault(QLocale::system());
}

TEST(FilterKey, DecimalKeyBecomesTheLocaleSeparator) {
  // The reverse of the comma row above: German writes a decimal comma, so a typed point has to
  // come out as one.
  QLocale::setDefault(QLocale(QLocale::German));
  QChar key = u'.';
  FilterKey(QStringLiteral("3"), 1, 0, key, kfDecimal, {}, 0);
  EXPECT_EQ(key, QChar(u','));
  QLocale::setDefault(QLocale::system());
}

TEST(Delay, ZeroReturnsAndNegativeRaises) {
  // A delay of zero is valid and must come back without an exception; only then is the negative
  // one tried.
  Delay(true, 0);
  try {
    Delay(false, -1);
    FAIL();
  } catch (const eUtils& e) {
    EXPECT_EQ(e.message(), "Negatives Delay ist nicht erlaubt!");
  }
}

TEST(TimeoutHelpers, MsToDateTime) {
  // Times are fractions of a day of 86400000 ms. The 90000000 ms below are 25 hours, hence one day
  // and 1/24.
  EXPECT_DOUBLE_EQ(MsToDateTime(150), 150.0 / 86400000.0);
  EXPECT_NEAR(MsToDateTime(90000000), 1.0 + 1.0 / 24.0, 1e-12);
  EXPECT_DOUBLE_EQ(MsToDateTime(0), 0.0);
}

TEST(TimeoutHelpers, TimeoutElapsed) {
  const TDateTimeValue now = NowAsDateTime();
  EXPECT_FALSE(TimeoutElapsed(now, MsToDateTime(60000)));
  // The start lies one hour back and the limit is one second, so a slow machine cannot change the
  // outcome. The line before has a full minute to spare for the same reason.
  EXPECT_TRUE(TimeoutElapsed(now - 1.0 / 24, MsToDateTime(1000)));
  // A start may also be a bare time of day without a date. With such a start a limit of two days
  // is refused, as the next line shows with noon (0.5), and so are negative values.
  EXPECT_FALSE(TimeoutElapsed(TimeOfDayAsDateTime(), MsToDateTime(60000)));
  EXPECT_THROW(TimeoutElapsed(0.5, 2.0), eUtils);
  EXPECT_THROW(TimeoutElapsed(-1.0, -1.0), eUtils);
}

TEST(SdoValueLines, FiveLines) {
  // 0x39 is 57 as a number and the character 9 as text. Taken as the bits of a single-precision
  // float it is 57 * 2^-149, about 8E-44, so just the exponent is compared.
  const QStringList small = SdoValueLines(0x39);
  ASSERT_EQ(small.size(), 5);
  EXPECT_EQ(small[0], "HEX:    00000039");
  EXPECT_EQ(small[1], "UINT32: 57");
  EXPECT_EQ(small[2], "INT32 : 57");
  EXPECT_TRUE(small[3].startsWith("DOUBLE: ") && small[3].contains("E-44")) << small[3].toStdString();
  EXPECT_EQ(small[4], "VisibleString: 9");
  const QStringList all = SdoValueLines(0xFFFFFFFF);
  EXPECT_EQ(all[1], "UINT32: 4294967295");
  EXPECT_EQ(all[2], "INT32 : -1");
  EXPECT_EQ(SdoValueLines(0x3F800000)[3], "DOUBLE: 1");
  // The characters are read from the lowest byte up: 0x54, 0x58, 0x41, 0x30 give T, X, A, 0.
  EXPECT_EQ(SdoValueLines(0x30415854)[4], "VisibleString: TXA0");
}

}  // namespace
