// Tests of the bilingual string table and its lookup (German id N, English id 3000 + N).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/TResourceHandler.h"

namespace {

// The tests look at the string table from two sides: through a handler whose language field
// selects the text, and through the static lookup by table id. Spot checks compare both with fixed
// wording, and scans over id ranges look for gaps, missing twins and stray entries. The last test
// reads the compiled-in files with a small parser of its own and compares each entry with the
// lookup, so a fault in the handler's parser can't hide itself. The program-wide handler is shared
// state, so the test that changes its language restores it through a guard.
constexpr int kGerman = 0;
// The language number is also a factor in the table id: id + 3000 * language turns text 17 into 17
// for German and 3017 for English.
constexpr int kEnglish = 1;

// `id` is the number without the language offset, even for English cases.
struct TextCase {
  int id;
  int language;
  const char* expected;  // UTF-8
};

// Spot checks across every range of the table; blanks at either end, umlauts, the
// accent used as an apostrophe and the typos of the original wording are part of the text.
const TextCase kTextCases[] = {
    {0, kGerman, "Sendaro CANopen"},
    {0, kEnglish, "Sendaro CANopen"},
    {1, kGerman, "&Datei"},
    {1, kEnglish, "&File"},
    {17, kGerman, "Geräte-Informationen"},
    {17, kEnglish, "Instrument Information"},
    {34, kEnglish, "Save new settings"},
    {39, kGerman, "Reset"},
    {39, kEnglish, "Reset Node"},
    {47, kEnglish, "This instrument doesn´t support calibration functions!"},
    {52, kGerman, "D&iagnosedatei erstellen..."},
    {57, kGerman, "PDO-Übertragung"},
    {62, kGerman, "Einstellungen für die PDO-Übertragung speichern?"},
    {64, kEnglish, "Last Calibration Date:"},
    {69, kEnglish, "Calibration date stored in device"},
    {101, kGerman, "Bestätigen"},
    {101, kEnglish, "Confirm point 1"},
    {104, kGerman, "    des Druck-Transmitters an!"},
    {108, kEnglish, "    Calibration Point 1 to the transmitter!"},
    {112, kEnglish, "2. Enter actual pressure value applied"},
    {115, kGerman, "    den Kalibrierpunkt 2 zum Drucktransmitter zu senden!"},
    {125, kEnglish, "Reset Node failed!"},
    {127, kEnglish, "Reset node failed!"},
    {128, kGerman, "Ini-Datei fehlerhaft! Die Standard-Einstellungen wurden geladen!"},
    {130, kGerman, "Initialisierung fehlgeschlagen!"},
    {130, kEnglish, "Initialization failed! "},
    {131, kEnglish, "CAN Close failed! "},
    {132, kGerman, "SendoCANopen_D.pdf"},
    {132, kEnglish, "SendoCANopen_GB.pdf"},
    {133, kGerman, "%s Drucktransmitter %s gefunden"},
    {134, kGerman, "Node-ID : "},
    {134, kEnglish, "NodeID : "},
    {135, kGerman, "P# :"},
    {136, kEnglish, "S#:"},
    {137, kEnglish, "Revision number: "},
    {138, kGerman, "Druckbereich : "},
    {139, kEnglish, "Maunfacturer of the selected node is not supported!"},
    {140, kEnglish, "Can´t find node with ID "},
    {143, kEnglish, "The CAN hardware has to re-initialized"},
    {148, kGerman, "Wiederherstellen der Werkseinstellungen erfolgreich!"},
    {151, kGerman,
     "Möchten Sie die Parameter speichern? (inkl. Reset!) Abbrechen wird die Änderungen verwerfen!"},
    {170, kGerman, "SDO-Abbruch: "},
    {170, kEnglish, "SDO-Abort: "},
    {171, kGerman, "Keine Verbindung zu Knoten-Nr. "},
    {171, kEnglish, "Can't connect to node with ID"},
    {192, kGerman, "I/O_Adresse"},
    {192, kEnglish, "I/O-Address"},
    {197, kEnglish, "&Cancel"},
    {250, kGerman, "Geräte suchen"},
    {258, kGerman, "Kein Drucktransmitter ausgewählt!"},
    {258, kEnglish, "No pressure transmitter found!"},
    {259, kGerman, "Suche Gerät"},
    {401, kGerman, "COMMAND_SPECIFIER_NOT VALID"},
    {401, kEnglish, "COMMAND_SPECIFIER_NOT VALID"},
    {410, kEnglish, "DATA_CANNOT_BE_STORED"},
    {420, kGerman, "Kein Fehler"},
    {422, kGerman, "CAN Überlauf"},
    {423, kEnglish, "BUSLIGHT - Error counter reaches limit 96"},
    {436, kGerman, "Fehler beim Erzeugung der Ressourcen"},
    {438, kEnglish, "Invalid parameter value"},
    {440, kGerman, "Justage"},
    {440, kEnglish, "Service"},
    {460, kGerman, "Toggle bit not alternated"},
    {461, kEnglish, "SDO protocol timed out"},
    {476, kEnglish, "Resource not available: SDO connection"},
    {480, kGerman, "No data available"},
    {501, kGerman, "Nächste Kalibrierung in"},
    {502, kGerman, "Monaten oder am "},
    {502, kEnglish, "month or at "},
    {507, kEnglish, "Calibration succeeded."},
    {509, kGerman, "Schließen"},
};

// Keeps the program-wide handler's language as it was.
class LanguageGuard {
 public:
  // Build the guard before the first change of the language, because it saves whatever value it
  // finds at that moment.
  LanguageGuard() : mSaved(ResourceHandler.mLanguageId) {}
  // The destructor also runs when a failed assertion leaves the test early, so later tests still
  // find the old language.
  ~LanguageGuard() { ResourceHandler.mLanguageId = mSaved; }

 private:
  int mSaved;
};

// `line` counts from 1 and serves the failure messages only; `text` already has its escapes
// resolved.
struct FileEntry {
  int line;
  int id;
  QString text;
};

// Resolves backslash escapes from left to right: n gives a line feed, t a tab, and any other
// character stands for itself, so two backslashes become one. A single backslash at the very end
// has nothing to escape and is kept.
QString unescaped(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      // Stepping `i` here consumes the escaped character, so the second of two backslashes can't
      // begin another escape.
      const QChar n = text[++i];
      out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reads the compiled-in table files line by line, without the handler's parser. Lines that are
// neither comments, empty, nor "<decimal id> TAB <text>" are reported through `malformed`.
std::vector<FileEntry> readTableFile(const QString& path, QStringList& malformed) {
  std::vector<FileEntry> entries;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // This marks the test as failed without ending it; the caller goes on with an empty list.
    ADD_FAILURE() << "cannot open " << path.toStdString();
    return entries;
  }
  // A line feed at the end of the file yields one last empty string, which the loop skips like any
  // blank line.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  for (int n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype tab = line.indexOf(u'\t');
    bool ok = false;
    // Without a tab, or with one in the first column, there is no id to convert; `ok` then stays
    // false and the line is reported as malformed.
    const int id = tab > 0 ? line.left(tab).toInt(&ok) : -1;
    // The check for blanks refuses padded ids that the number conversion might accept. A carriage
    // return at the end would otherwise become part of the text.
    if (!ok || line.left(tab).contains(u' ') || line.endsWith(u'\r')) {
      malformed << QStringLiteral("%1 line %2: %3").arg(path).arg(n + 1).arg(line);
      continue;
    }
    // Only the first tab separates, so further tabs stay in the text. The index `n` starts at 0,
    // hence the 1 added for the line number.
    entries.push_back({n + 1, id, unescaped(line.mid(tab + 1))});
  }
  return entries;
}

QStringList tableFiles() {
  // This has to come before the folder is listed, or the listing could come back empty.
  TResourceHandler::tableText(0);  // registers the compiled-in resource
  QStringList files;
  const QDir dir(QStringLiteral(":/strings"));
  // Sorting by name keeps the order of the files, and so of the failure messages, the same in each
  // run.
  for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

}  // namespace

// Asks for each text in both ways, so a fault in the handler's language offset shows apart from a
// wrong table entry. For id 39 in English the handler is asked for 39 and the table for 3039.
TEST(TResourceHandlerTest, GivesTheTextOfTheSelectedLanguage) {
  TResourceHandler handler;
  for (const TextCase& c : kTextCases) {
    handler.mLanguageId = c.language;
    EXPECT_EQ(handler.getResourceString(c.id), QString::fromUtf8(c.expected))
        << "id " << c.id << ", language " << c.language;
    EXPECT_EQ(TResourceHandler::tableText(c.id + 3000 * c.language), QString::fromUtf8(c.expected))
        << "table id " << c.id + 3000 * c.language;
  }
}

TEST(TResourceHandlerTest, ProgramWideHandlerFollowsItsLanguageField) {
  // The guard comes first because the lines below change the handler the whole program shares.
  LanguageGuard guard;
  ResourceHandler.mLanguageId = kGerman;
  EXPECT_EQ(ResourceHandler.getResourceString(129), QString::fromUtf8("Anwendung beenden?"));
  ResourceHandler.mLanguageId = kEnglish;
  EXPECT_EQ(ResourceHandler.getResourceString(129), QStringLiteral("Exit Application?"));
}

TEST(TResourceHandlerTest, IdsWithoutEntryGiveTheEmptyText) {
  TResourceHandler handler;
  for (int language : {kGerman, kEnglish}) {
    handler.mLanguageId = language;
    // 2999 is the last number of the German range, and its English twin would be 5999. With the
    // offset added, -1 would land on 2999, which has no entry either.
    for (int id : {9998, 2999, -1}) {
      EXPECT_TRUE(handler.getResourceString(id).isEmpty()) << "id " << id << ", language " << language;
    }
  }
}

// The folder name has one entry outside both language ranges. An English twin would sit at 9999 +
// 3000 = 12999, which must stay empty.
TEST(TResourceHandlerTest, ApplicationFolderNameIsLanguageIndependent) {
  EXPECT_EQ(TResourceHandler::tableText(9999), QStringLiteral("Sendaro_CANopen"));
  TResourceHandler handler;
  handler.mLanguageId = kGerman;
  EXPECT_EQ(handler.getResourceString(9999), QStringLiteral("Sendaro_CANopen"));
  // Only id 9999 carries it: there is no English twin.
  EXPECT_TRUE(TResourceHandler::tableText(12999).isEmpty());
}

TEST(TResourceHandlerTest, EveryTextExistsInBothLanguages) {
  // A number missing in both languages is a permitted gap; only a text without its twin fails.
  for (int id = 0; id < 3000; ++id) {
    const bool german = !TResourceHandler::tableText(id).isEmpty();
    const bool english = !TResourceHandler::tableText(id + 3000).isEmpty();
    EXPECT_EQ(german, english) << "id " << id << " has only its " << (german ? "German" : "English")
                               << " text";
  }
  // Nothing lives above the English range except the folder name.
  for (int id = 6000; id < 20000; ++id) {
    // The scan runs up to 19999, so it also passes over 12999, where an English twin of the folder
    // name would be.
    if (id == 9999) continue;
    EXPECT_TRUE(TResourceHandler::tableText(id).isEmpty()) << "unexpected id " << id;
  }
}

TEST(TResourceHandlerTest, AbortTextsAreTheSameInBothLanguagesAndDistinct) {
  QSet<QString> seen;
  // Both ranges go into one list of 10 + 21 = 31 ids, so that a text of the first range repeated
  // in the second is found as well.
  std::vector<int> ids;
  for (int id = 401; id <= 410; ++id) ids.push_back(id);
  for (int id = 460; id <= 480; ++id) ids.push_back(id);
  for (int id : ids) {
    const QString german = TResourceHandler::tableText(id);
    EXPECT_FALSE(german.isEmpty()) << "id " << id;
    EXPECT_EQ(german, TResourceHandler::tableText(id + 3000)) << "id " << id;
    // Two abort codes with the same text could not be told apart by a reader, so each text may
    // occur only once.
    EXPECT_FALSE(seen.contains(german)) << "id " << id << " repeats an earlier abort text";
    seen.insert(german);
  }
  // The adapter texts sit between the two abort ranges and are all there, in both languages.
  for (int id = 420; id <= 438; ++id) {
    EXPECT_FALSE(TResourceHandler::tableText(id).isEmpty()) << "id " << id;
    EXPECT_FALSE(TResourceHandler::tableText(id + 3000).isEmpty()) << "id " << id + 3000;
  }
}

TEST(TResourceHandlerTableFile, IsWellFormedWithoutDuplicatesAndInPairOrder) {
  const QStringList files = tableFiles();
  // The test stops here if the base file is missing, since an empty list would let the loop below
  // pass without checking anything.
  ASSERT_TRUE(files.contains(QStringLiteral(":/strings/base.txt")));
  // The set lives outside the loop over the files, so an id used in two different files counts as
  // a repeat too.
  QSet<int> ids;
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    QStringList malformed;
    std::vector<FileEntry> entries = readTableFile(path, malformed);
    EXPECT_TRUE(malformed.isEmpty()) << malformed.join(u'\n').toStdString();

    for (const FileEntry& e : entries) {
      EXPECT_FALSE(ids.contains(e.id)) << "id " << e.id << " repeated in line " << e.line;
      ids.insert(e.id);
      EXPECT_FALSE(e.text.isEmpty()) << "empty text for id " << e.id << " in line " << e.line;
      // What the handler delivers is exactly what the file says.
      EXPECT_EQ(TResourceHandler::tableText(e.id), e.text) << "id " << e.id;
    }

    // The folder name closes the base file and stands alone.
    if (!entries.empty() && entries.back().id == 9999) entries.pop_back();
    // German N is followed at once by English 3000 + N, pairs ascending.
    int previous = -1;
    // Steps through the entries two at a time, for example 1, 3001, 2, 3002. Writing the bound as
    // i + 1 < size avoids subtracting from an unsigned size of 0, and with an odd count it leaves
    // the last entry to the check after the loop.
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
      const FileEntry& german = entries[i];
      const FileEntry& english = entries[i + 1];
      EXPECT_LT(german.id, 3000) << "line " << german.line;
      EXPECT_EQ(english.id, german.id + 3000) << "line " << english.line;
      // `previous` begins at -1, so id 0 is accepted as the first. It starts anew for each file,
      // so the order is required within a file, not across files.
      EXPECT_GT(german.id, previous) << "line " << german.line << " is out of order";
      previous = german.id;
    }
    EXPECT_EQ(entries.size() % 2, 0u) << "every entry but 9999 comes in a German/English pair";
  }
  // The removal above touches only the entry list, so the folder name is still in `ids` and must
  // have come from one of the files.
  EXPECT_TRUE(ids.contains(9999));
}
