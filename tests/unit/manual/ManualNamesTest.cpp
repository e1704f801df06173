// The manual's quoted screen names against the texts the program shows in the manual's language.
#include <gtest/gtest.h>

#include "ManualNames.h"

namespace {

// One piece of manual text with the names the check must report for it; an empty list means that
// each quoted name is accepted.
struct Case {
  const char* what;
  int language;  // 0 German, 1 English
  const char* markdown;
  QStringList unknown;  // the names reported, in order
};

class ManualNamesTest : public ::testing::TestWithParam<Case> {};

TEST_P(ManualNamesTest, ReportsWhatTheProgramDoesNotShow) {
  const Case& c = GetParam();
  // Stands in for the fixed form texts, which the caller passes in; the case with GetControlByte
  // is accepted through this set.
  const QSet<QString> shown = {QStringLiteral("GetControlByte")};
  QStringList names;
  // Takes what stands between the first and second double quote of a reported line, so the wording
  // around the name does not matter here.
  for (const QString& line : ManualNames::Unknown(QString::fromUtf8(c.markdown), c.language, shown))
    names << line.section(QLatin1Char('"'), 1, 1);
  EXPECT_EQ(names, c.unknown) << c.what;
}

// A menu path is checked step by step: of "Tools > Search instrument" only "Tools" is reported. A
// quote broken over a line end counts as one name, with the break read as a blank.
const Case kCases[] = {
    {"a button in its language", 0, "## Knoten\n\n„Verbinden“ drücken.\n", {}},
    {"a button in the other language", 0, "## Knoten\n\n„Connect“ drücken.\n", {"Connect"}},
    {"an English button", 1, "## Node\n\nPress \"Connect\".\n", {}},
    {"a German button in the English text", 1, "## Node\n\nPress \"Verbinden\".\n", {"Verbinden"}},
    {"each step of a menu path", 1, "## Node\n\n\"Tools > Search instrument\" searches.\n", {"Tools"}},
    {"a quote over a line end", 0, "## Knoten\n\nDie Schaltfläche „Geräte\nsuchen“ sucht.\n", {}},
    {"a fixed text of a form", 1, "## Boot\n\n\"GetControlByte\" asks the bootloader.\n", {}},
    {"a message with what varies left out", 1, "## Node\n\n\"Cannot find the node ... now\" comes.\n", {}},
    {"a sentence", 1, "## Node\n\nIt says \"Nothing here!\".\n", {}},
    {"a heading of the manual", 1, "# Files\n\n## Node\n\nSee \"Files\".\n", {}},
    {"code is no quote", 1, "## Node\n\nRun `sendaro-cli --json \"Fancy\"`.\n\n    echo \"Fancy\"\n", {}},
    {"a quote with the placeholder mark",
     1,
     "## Node\n\nIt says \"@Reading failed!\".\n",
     {"@Reading failed!"}},
};

// Makes a separate test of each table entry, so one failing case does not stop the others.
INSTANTIATE_TEST_SUITE_P(Quotes, ManualNamesTest, ::testing::ValuesIn(kCases));

}  // namespace
