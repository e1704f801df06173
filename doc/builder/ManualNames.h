#pragma once

#include <QSet>
#include <QStringList>

// The names of the program's tabs, buttons, menus and fields that the manual quotes ("CAN Init",
// „Firmware-Update“, "File > Search instrument"), checked against the texts the program shows: its string
// table in the manual's language. A quoted message (a sentence, or a text with "..." for what varies) and
// a quoted heading of the manual itself are no names and are left alone; text in code is never a quote.
namespace ManualNames {

// The quoted names of the Markdown text, in their order, each once; language 0 German („...“), 1 English
// ("...").
QStringList Quoted(const QString& markdown, int language);
// The quoted names that no text of the string table in that language equals, nor one of screenTexts
// (what the program's windows showed in that language: the fixed texts of its forms), one line each
// ("\"NAME\" (in \"HEADING\") is no text the program shows"), and every quote (a message as well) that
// starts with the placeholder mark "@" of the string table, which the program never shows.
QStringList Unknown(const QString& markdown, int language, const QSet<QString>& screenTexts);

}  // namespace ManualNames
