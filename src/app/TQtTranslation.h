#pragma once

#include <QString>

// Qt's own texts (message-box buttons, file dialogs, context menus) in the program's language: the
// translation qtbase_de for German, Qt's built-in English otherwise. The copy that comes with the program
// (its "translations" data folder) is taken first, then the one in Qt's translations folder.
class TQtTranslation {
 public:
  // Installs the translation for a language id (0 German, 1 English) in place of the one before.
  // False when German was asked for and no translation file is found (Qt's English then).
  static bool Apply(int pLanguageId);
  // The file of the translation installed now; empty when none is.
  static QString LoadedFile();
};
