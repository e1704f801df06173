#pragma once

// Qt's own texts (message-box buttons, file dialogs, context menus) in the program's language: the
// translation qtbase_de of Qt's translations folder for German, Qt's built-in English otherwise.
class TQtTranslation {
 public:
  // Installs the translation for a language id (0 German, 1 English) in place of the one before.
  // False when German was asked for and Qt's translation file is not installed (Qt's English then).
  static bool Apply(int pLanguageId);
};
