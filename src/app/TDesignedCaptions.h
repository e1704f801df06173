#pragma once

class QWidget;

// The development and firmware pages are designed with captions in one language or the other ("Lesen",
// "Save", "keine"). Apply gives every caption of a widget tree that the string table holds in either
// language the text of the window's language: buttons, labels, group titles, list items and tab captions.
// A caption already in the other language is turned back, so Apply runs again after a change of language;
// texts the table does not hold (names, numbers, results the page wrote) stay as they are.
class TDesignedCaptions {
 public:
  static void Apply(QWidget* pRoot);
};
