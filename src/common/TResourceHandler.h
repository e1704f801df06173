#pragma once

#include <QHash>
#include <QString>

// Turns a text id into the text of the current language: German id N, English id 3000 + N.
// The table is compiled into the program; an id without an entry gives the empty text.
class TResourceHandler {
 public:
  TResourceHandler();

  // 0 = German, 1 = English; other values only come from a hand-edited settings file.
  int mLanguageId = 1;

  QString getResourceString(int pid) const;

  // Raw table lookup by the full id (no language offset).
  static QString tableText(int id);

 private:
  static const QHash<int, QString>& table();
};

// The program-wide instance: created at program load, English until start-up decides otherwise.
extern TResourceHandler ResourceHandler;
