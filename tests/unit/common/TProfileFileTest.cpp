// The profile file: reads as the profile functions read, writes that touch only their own line.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/TProfileFile.h"

namespace {

// Each test puts exact bytes into a file of its own temporary folder, works on it through
// TProfileFile and compares either the values read or the whole file afterwards. Comparing whole
// files is what shows that comments, blank lines, spelling and line ends outside the changed line
// survive. GoogleTest builds a new fixture for each test, so no test sees the file of another.
// Several tests rewrite the file behind a living TProfileFile or read it back through a second
// one, so that values held only in memory can't pass for file contents.
class TProfileFileTest : public ::testing::Test {
 protected:
  QString Path() const { return mDir.filePath(QStringLiteral("test.ini")); }
  void Write(const QByteArray& bytes) const {
    QFile f(Path());
    // ASSERT_TRUE leaves only this helper, not the calling test, and it needs a function that
    // returns void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // A file that can't be opened gives an empty array, which then shows up as a mismatch in the
  // caller's comparison.
  QByteArray Read() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir mDir;
};

// The traps are deliberate: the section global appears twice in different case, Expert has a
// different value in each, and the header without a closing bracket stands between them. Changing
// a line here changes the expectations of both the reading and the writing test.
const QByteArray kUserFile =
    "; written by hand\r\n"
    "[PCAN_Settings]\r\n"
    "Channel=sim:1=TXB;7=FOREIGN\r\n"
    "Path=A\\BC\r\n"
    "this line has no equals sign\r\n"
    "  Quoted = \"  padded  \"  \r\n"
    "\r\n"
    "# another comment\r\n"
    "[global]\r\n"
    "Expert=true\r\n"
    "Timeout=$1F4\r\n"
    "[Broken\r\n"
    "Orphan=1\r\n"
    "[Global]\r\n"
    "Later=yes\r\n"
    "Expert=0\r\n";

TEST_F(TProfileFileTest, ReadsValuesAsTheProfileFunctionsDo) {
  Write(kUserFile);
  TProfileFile ini(Path());
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // nullptr: absent
  };
  const Case cases[] = {
      {"PCAN_Settings", "Channel", "sim:1=TXB;7=FOREIGN"},  // ";" and later "=" belong to the value
      {"pcan_settings", "CHANNEL", "sim:1=TXB;7=FOREIGN"},  // names compare without case
      {"PCAN_Settings", "Path", "A\\BC"},                   // "\" is no escape
      {"PCAN_Settings", "Quoted", "  padded  "},            // one pair of quotes removed
      {"PCAN_Settings", "this line has no equals sign", nullptr},
      {"Global", "Expert", "true"},   // the first appearance of a key counts
      {"Global", "Later", "yes"},     // a section that appears twice is searched on
      {"Global", "Orphan", nullptr},  // below a broken header: in no section
      {"Broken", "Orphan", nullptr},
      {"Missing", "Channel", nullptr},
  };
  for (const Case& c : cases) {
    // The marker text as default tells a missing key from one whose value is empty.
    const QString got = ini.readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                       QStringLiteral("<absent>"));
    EXPECT_EQ(got, c.expected ? QString::fromLatin1(c.expected) : QStringLiteral("<absent>"))
        << c.section << " " << c.key;
  }
  // The second Expert is 0, so true can only come from the first appearance.
  EXPECT_TRUE(ini.readBool(QStringLiteral("Global"), QStringLiteral("Expert"), false));
  // The dollar sign marks hexadecimal: $1F4 is 256 + 240 + 4 = 500.
  EXPECT_EQ(ini.readInteger(QStringLiteral("Global"), QStringLiteral("Timeout"), 0), 500);
  // A section that appears twice is listed once, in the spelling of its first appearance.
  EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("PCAN_Settings"), QStringLiteral("global")}));
  // Keys of both appearances are joined in file order, and the repeated Expert is listed once.
  EXPECT_EQ(ini.keys(QStringLiteral("GLOBAL")),
            (QStringList{QStringLiteral("Expert"), QStringLiteral("Timeout"), QStringLiteral("Later")}));
  EXPECT_TRUE(ini.hasSection(QStringLiteral("Pcan_Settings")));
  EXPECT_FALSE(ini.hasSection(QStringLiteral("Broken")));
  EXPECT_TRUE(ini.hasKey(QStringLiteral("global"), QStringLiteral("timeout")));
  EXPECT_FALSE(ini.hasKey(QStringLiteral("Global"), QStringLiteral("Orphan")));
}

// Checks the parsers directly first, then what the read methods make of text the parsers refuse.
// Hexadecimal covers all 32 bits, so $FFFFFFFF wraps to -1, while $100000000 needs a 33rd bit and
// is refused, as is its decimal twin 4294967296. No sign may follow the 0x prefix.
TEST_F(TProfileFileTest, ValueConventions) {
  struct IntCase {
    const char* text;
    bool ok;
    int value;
  };
  for (const IntCase& c :
       {IntCase{"500", true, 500}, IntCase{" -3 ", true, -3}, IntCase{"$1F4", true, 500},
        IntCase{"0x10", true, 16}, IntCase{"0X10", true, 16}, IntCase{"$FFFFFFFF", true, -1},
        IntCase{"70000", true, 70000}, IntCase{"12abc", false, 0}, IntCase{"", false, 0},
        IntCase{"$", false, 0}, IntCase{"0x-1", false, 0}, IntCase{"4294967296", false, 0},
        IntCase{"$100000000", false, 0}, IntCase{"1.5", false, 0}}) {
    int v = 0;
    EXPECT_EQ(TProfileFile::parseInteger(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  struct BoolCase {
    const char* text;
    bool ok;
    bool value;
  };
  for (const BoolCase& c :
       {BoolCase{"1", true, true}, BoolCase{"0", true, false}, BoolCase{"true", true, true},
        BoolCase{"TRUE", true, true}, BoolCase{"False", true, false}, BoolCase{"2", true, true},
        BoolCase{"yes", false, false}, BoolCase{"", false, false}}) {
    // Starting from the opposite value shows that the parser really stores its result.
    bool v = !c.value;
    EXPECT_EQ(TProfileFile::parseBool(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  struct FloatCase {
    const char* text;
    bool ok;
    double value;
  };
  // Point and comma both serve as the decimal sign, but a text with both, such as 1.000,5, is
  // refused and not taken as a thousands separator.
  for (const FloatCase& c :
       {FloatCase{"100", true, 100}, FloatCase{"1.25", true, 1.25}, FloatCase{"1,25", true, 1.25},
        FloatCase{"-2,5E-3", true, -0.0025}, FloatCase{"1.000,5", false, 0}, FloatCase{"abc", false, 0},
        FloatCase{"", false, 0}}) {
    double v = 0;
    EXPECT_EQ(TProfileFile::parseFloat(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }

  // Text that doesn't parse gives the caller's default, just as the missing key X does: abc read
  // as an integer yields 7.
  Write("[S]\nI=abc\nB=maybe\nF=1,5\n");
  TProfileFile ini(Path());
  EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QStringLiteral("I"), 7), 7);
  EXPECT_TRUE(ini.readBool(QStringLiteral("S"), QStringLiteral("B"), true));
  EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("S"), QStringLiteral("F"), 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("S"), QStringLiteral("X"), 2.5), 2.5);
}

TEST_F(TProfileFileTest, AWriteChangesOnlyItsOwnLine) {
  Write(kUserFile);
  TProfileFile ini(Path());

  // The names are given in lower case, yet the file keeps its own spelling, Channel, and only the
  // value changes.
  ASSERT_TRUE(ini.writeString(QStringLiteral("pcan_settings"), QStringLiteral("channel"),
                              QStringLiteral("sim:2=TXA;3=M7X")));
  QByteArray expected = kUserFile;
  expected.replace("Channel=sim:1=TXB;7=FOREIGN", "Channel=sim:2=TXA;3=M7X");
  EXPECT_EQ(Read(), expected);

  // A new key goes after the last key of the section's first appearance.
  ASSERT_TRUE(ini.writeInteger(QStringLiteral("Global"), QStringLiteral("Language"), 1));
  // `expected` grows with each step, so every comparison also proves that the earlier writes are
  // still in place. The new line lands before the broken header, not in the later [Global] block.
  expected.replace("Timeout=$1F4\r\n", "Timeout=$1F4\r\nLanguage=1\r\n");
  EXPECT_EQ(Read(), expected);

  // A new section goes to the end, after a blank line.
  ASSERT_TRUE(ini.writeBool(QStringLiteral("Device_Settings"), QStringLiteral("Flag"), true));
  expected += "\r\n[Device_Settings]\r\nFlag=1\r\n";
  EXPECT_EQ(Read(), expected);

  // Values that would not read back as written are quoted; ";" and "\" stay as they are.
  for (const QString& v :
       {QStringLiteral("  padded "), QStringLiteral("\"quoted\""), QStringLiteral("a;b\\c"), QString()}) {
    // A new object reads the value back from the file. The null string must come back as an empty
    // value and not as the default, so the key has to stay present.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Device_Settings"), QStringLiteral("Text"), v));
    EXPECT_EQ(TProfileFile(Path()).readString(QStringLiteral("Device_Settings"), QStringLiteral("Text"),
                                              QStringLiteral("<absent>")),
              v);
  }
  ASSERT_TRUE(ini.writeFloat(QStringLiteral("Device_Settings"), QStringLiteral("KA"), 100.25));
  EXPECT_DOUBLE_EQ(TProfileFile(Path()).readFloat(QStringLiteral("Device_Settings"), QStringLiteral("KA"), 0),
                   100.25);
}

// New lines take over the line end the file already uses, and an unfinished last line is ended
// first; otherwise the result would be x=1y=2 in one line.
TEST_F(TProfileFileTest, WritesIntoFilesWithoutLastLineEndOrWithUnixLineEnds) {
  Write("[A]\nx=1");
  TProfileFile ini(Path());
  ASSERT_TRUE(ini.writeInteger(QStringLiteral("A"), QStringLiteral("y"), 2));
  EXPECT_EQ(Read(), QByteArray("[A]\nx=1\ny=2\n"));
  ASSERT_TRUE(ini.writeInteger(QStringLiteral("B"), QStringLiteral("z"), 3));
  EXPECT_EQ(Read(), QByteArray("[A]\nx=1\ny=2\n\n[B]\nz=3\n"));

  // A file that doesn't exist reads as empty, and the first write creates it with CR LF and no
  // blank line before the section.
  TProfileFile fresh(mDir.filePath(QStringLiteral("new.ini")));
  EXPECT_TRUE(fresh.sections().isEmpty());
  ASSERT_TRUE(fresh.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
  QFile f(fresh.path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("[S]\r\nk=v\r\n"));
}

TEST_F(TProfileFileTest, EraseKeysAndSections) {
  Write("[A]\r\nx=1\r\n; note\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nx=4\r\n");
  TProfileFile ini(Path());
  // The key goes from both [A] and [a], since otherwise the later x=4 would come to light as the
  // new value. The comment between the keys stays.
  ASSERT_TRUE(ini.eraseKey(QStringLiteral("a"), QStringLiteral("X")));
  EXPECT_EQ(Read(), QByteArray("[A]\r\n; note\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\n"));
  // Erasing a key that isn't there counts as success.
  ASSERT_TRUE(ini.eraseKey(QStringLiteral("A"), QStringLiteral("absent")));
  // Both appearances of the section go, with the comment inside the first.
  ASSERT_TRUE(ini.eraseSection(QStringLiteral("A")));
  EXPECT_EQ(Read(), QByteArray("[B]\r\nz=3\r\n"));
  EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("B")});
}

TEST_F(TProfileFileTest, ChangesOfAnotherProgramAreKept) {
  Write("[A]\nx=1\n");
  TProfileFile ini(Path());
  // The file changes after `ini` was built, so the read below finds w only if it looks at the file
  // again.
  Write("[A]\nx=1\n; added meanwhile\nw=9\n");
  EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QStringLiteral("w"), 0), 9);
  Write("[A]\nx=1\n; added later\n");
  // The write has to start from the current bytes: working from the earlier read would bring back
  // w=9 and lose the later comment.
  ASSERT_TRUE(ini.writeInteger(QStringLiteral("A"), QStringLiteral("x"), 2));
  EXPECT_EQ(Read(), QByteArray("[A]\nx=2\n; added later\n"));
}

TEST_F(TProfileFileTest, RefusedWritesReportAndChangeNothing) {
  Write("[A]\nx=1\n");
  TProfileFile ini(Path());
  // Each refused text would break the line format: a line feed splits the value, a bracket ends
  // the header early, and x=y would read back as key x with a value beginning with y.
  EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("two\nlines")));
  EXPECT_FALSE(ini.writeString(QStringLiteral("A]"), QStringLiteral("x"), QStringLiteral("1")));
  EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral("x=y"), QStringLiteral("1")));
  EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral(""), QStringLiteral("1")));
  EXPECT_FALSE(ini.errorString().isEmpty());
  EXPECT_EQ(Read(), QByteArray("[A]\nx=1\n"));

  // The folder of the file is a file: the write cannot reach it.
  TProfileFile blocked(Path() + QStringLiteral("/inner.ini"));
  EXPECT_FALSE(blocked.writeInteger(QStringLiteral("A"), QStringLiteral("x"), 2));
  EXPECT_FALSE(blocked.errorString().isEmpty());
  // With no readable file the read falls back to its default, 5.
  EXPECT_EQ(blocked.readInteger(QStringLiteral("A"), QStringLiteral("x"), 5), 5);
  EXPECT_EQ(Read(), QByteArray("[A]\nx=1\n"));
}

}  // namespace
