/*
 * Checks how tab-separated lines become columns padded with spaces, two of them after the widest
 * field. Align does it for a finished listing in one go. For a listing that grows, Widen takes in
 * each new line first and tells whether a column became wider; Pad then formats either all lines
 * again or just the new one. Both ways must end in the same text.
 */
#include <gtest/gtest.h>

#include "common/tTabColumns.h"

namespace {

struct AlignCase {
  const char* name;
  QStringList lines;
  QStringList expected;
};

// In the first case Subindex has 8 characters, so its column takes 10 and the 00 below it is
// followed by 8 spaces.
TEST(TabColumns, AlignPadsEachColumnToItsWidestField) {
  const AlignCase cases[] = {
      {"value wider than a tab stop",
       {"Index\tSubindex\tHex", "1000\t00\t00000194", "1018\t04\t00BD0E41"},
       {"Index  Subindex  Hex", "1000   00        00000194", "1018   04        00BD0E41"}},
      {"tab runs of different length separate once",
       {"Gerätevariante\t\t01", "Manufacturer Device Name\tTXB0", "Node-ID\t\t\t1"},
       {"Gerätevariante            01", "Manufacturer Device Name  TXB0", "Node-ID                   1"}},
      {"lines without tabs and last fields widen nothing",
       {"Scan gestartet am 01.02.2024 um 12:00:00 !", "", "KA\tlong value at the end", "Node\t1"},
       {"Scan gestartet am 01.02.2024 um 12:00:00 !", "", "KA    long value at the end", "Node  1"}},
      {"tabs at the end are dropped, a short row pads what it has",
       {"TKN\t", "a\tb\tc", "wide one\tx"},
       {"TKN", "a         b  c", "wide one  x"}},
      {"an empty first field keeps its column", {"\tx", "ab\ty"}, {"    x", "ab  y"}},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tTabColumns::Align(c.lines), c.expected);
  }
}

TEST(TabColumns, GrowingListingTellsWhenTheShownLinesNeedPaddingAnew) {
  const QStringList lines = {"Index\tSubindex\tHex\tUInt32\tInt32", "1000\t00\t00000194\t404\t404",
                             "1017\t00\t000003E8\t1000\t1000", "2000\t01\tFFFFFFFF\t4294967295\t-1",
                             "2000\t02\t00000001\t1\t1"};
  // The second line widens Hex from 3 to 8 characters and the fourth widens UInt32 from 6 to 10.
  // The third and fifth fit into what is there, so the lines already shown stay valid.
  const bool grows[] = {true, true, false, true, false};
  tTabColumns columns;
  QStringList shown;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const bool grew = columns.Widen(lines[i]);
    EXPECT_EQ(grew, grows[i]);
    // Widen has to come before Pad, as the new line must count in the widths. After a growth every
    // line shown so far is padded again; otherwise appending one is enough.
    if (grew)
      shown = columns.Pad(lines.mid(0, i + 1));
    else
      shown << columns.Pad(lines[i]);
  }
  // Padded as it grew, the listing ends as the whole listing padded at once.
  EXPECT_EQ(shown, tTabColumns::Align(lines));
  // Four widths for five fields: the last field of a line is never padded and has no width.
  EXPECT_EQ(columns.Widths(), (QList<int>{5, 8, 8, 10}));
  for (const QString& line : shown) EXPECT_FALSE(line.contains('\t')) << line.toStdString();
}

}  // namespace
