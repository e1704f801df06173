// Every text of the string table, in both languages: no design placeholder, no empty text, no text of the
// other language.

#include <gtest/gtest.h>

#include <QString>

#include "TextLanguage.h"
#include "common/TResourceHandler.h"

namespace {

// Texts that keep words of the other language on purpose, each for its reason.
struct Exemption {
  int first;
  int last;
  const char* reason;
};
const Exemption kExemptions[] = {
    {401, 410, "CiA 301 abort names, English in both languages"},
    {460, 480, "CiA 301 abort texts, English in both languages"},
    {576, 576, "the bootloader log's own wording"},
    {579, 579, "the bootloader log's own wording"},
    {591, 591, "the bootloader log's own wording"},
    {1462, 1462, "the answer words the command line accepts in either language"},
    {1465, 1465, "the answer words the command line accepts in either language"},
    {1493, 1493, "the answer word the command line accepts in either language"},
    {1740, 1744, "names the driver call CAN Write"},
};

bool Exempt(int id) {
  for (const Exemption& e : kExemptions)
    if (id >= e.first && id <= e.last) return true;
  return false;
}

}  // namespace

TEST(StringTableLanguage, EveryTextIsWholeAndInItsOwnLanguage) {
  for (int id = 0; id < 3000; ++id) {
    const QString german = TResourceHandler::tableText(id);
    const QString english = TResourceHandler::tableText(id + 3000);
    if (german.isEmpty() && english.isEmpty()) continue;
    for (int language : {0, 1}) {
      const QString& text = language == 0 ? german : english;
      const int tableId = id + 3000 * language;
      EXPECT_FALSE(text.trimmed().isEmpty()) << "id " << tableId << " has no text";
      EXPECT_FALSE(text.contains(QLatin1Char('@')))
          << "id " << tableId << " shows a placeholder: " << text.toStdString();
      if (Exempt(id)) continue;
      const QString sign = TextLanguage::OtherLanguageSign(text, language);
      EXPECT_TRUE(sign.isEmpty()) << "id " << tableId << " (" << (language == 0 ? "German" : "English")
                                  << ") has \"" << sign.toStdString()
                                  << "\" of the other language: " << text.toStdString();
    }
  }
}

// The word lists themselves: each tells the texts it is meant for, and neither flags its own language.
TEST(StringTableLanguage, WordListsTellTheLanguages) {
  struct Case {
    const char* text;
    int language;
    bool foreign;
  };
  const Case cases[] = {
      {"Initialisierung fehlgeschlagen! Ungültiger HW-Handle", 0, false},
      {"not a valid HEX file!", 0, true},
      {"Clear", 0, true},
      {"Fehler bei CAN_Write", 0, false},  // an identifier is no word
      {"--node 0 (alle Knoten)", 0, false},
      {"Schreibe Programm Memory!", 1, true},
      {"Erstellt am: ", 1, true},
      {"Über", 1, true},
      {"Press \"Wiederherstellen\" again", 1, false},  // a quoted name is no word
      {"No node answered between 1 and 127 at 250 kbit/s", 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!TextLanguage::OtherLanguageSign(QString::fromUtf8(c.text), c.language).isEmpty(), c.foreign)
        << c.text;
}
