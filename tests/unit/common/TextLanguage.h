#pragma once

// Tells a text of the other language by its most common words: a German text that uses one of the
// English words below, or an English text with a German word or an umlaut, is in the wrong language.
// Names the program shares between both languages (CAN Init, Node-ID, Reset, Start) are in neither list;
// identifiers (CAN_Write, --node) and the quoted names of commands are not words of either language.

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace TextLanguage {

inline const QSet<QString>& EnglishWords() {
  static const QSet<QString> words = [] {
    QSet<QString> s;
    for (const char* w :
         {"the",      "and",     "not",        "failed",       "error",  "is",       "with",       "read",
          "reading",  "writing", "successful", "successfully", "found",  "please",   "could",      "cannot",
          "created",  "clear",   "save",       "stop",         "none",   "settings", "conversion", "nodes",
          "answered", "check",   "were",       "has",          "have",   "search",   "verified",   "yes",
          "cancel",   "of",      "file",       "load",         "show",   "send",     "unknown",    "built",
          "empty",    "program", "writes",     "write",        "connect"})
      s.insert(QString::fromLatin1(w));
    return s;
  }();
  return words;
}

inline const QSet<QString>& GermanWords() {
  static const QSet<QString> words = [] {
    QSet<QString> s;
    for (const char* w : {"der",
                          "die",
                          "das",
                          "und",
                          "nicht",
                          "fehler",
                          "fehlgeschlagen",
                          "wird",
                          "wurde",
                          "werden",
                          "ist",
                          "mit",
                          "beim",
                          "bei",
                          "lesen",
                          "schreiben",
                          "schreibe",
                          "erfolgreich",
                          "keine",
                          "kein",
                          "gestartet",
                          "bitte",
                          "von",
                          "zum",
                          "zur",
                          "den",
                          "dem",
                          "des",
                          "ein",
                          "eine",
                          "einen",
                          "kann",
                          "datei",
                          "speichern",
                          "suche",
                          "gefunden",
                          "knoten",
                          "anlegen",
                          "erstellt",
                          "zeile",
                          "prüfe",
                          "löschen",
                          "abbrechen",
                          "ja",
                          "nein",
                          "nur",
                          "oder",
                          "auf",
                          "aus",
                          "umrechnung",
                          "einstellungen",
                          "programm",
                          "laden",
                          "senden",
                          "anzeigen"})
      s.insert(QString::fromUtf8(w));
    return s;
  }();
  return words;
}

// The words of a text, lower case, without identifiers, command-line options and quoted names.
inline QStringList Words(QString text) {
  static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|„[^“]*“"));
  static const QRegularExpression identifier(QStringLiteral("--?[\\w-]+|\\w*_\\w*"));
  static const QRegularExpression word(QStringLiteral("[^\\W\\d_]+"));
  text.remove(quoted);
  text.remove(identifier);
  QStringList out;
  for (auto it = word.globalMatch(text); it.hasNext();) out << it.next().captured().toLower();
  return out;
}

// The first sign that text is not in its language (0 German, 1 English), or an empty text.
inline QString OtherLanguageSign(const QString& text, int language) {
  const QSet<QString>& other = language == 0 ? EnglishWords() : GermanWords();
  for (const QString& w : Words(text))
    if (other.contains(w)) return w;
  if (language == 1) {
    static const QRegularExpression umlaut(QStringLiteral("[äöüÄÖÜß]"));
    const QRegularExpressionMatch m = umlaut.match(text);
    if (m.hasMatch()) return m.captured();
  }
  return {};
}

}  // namespace TextLanguage
