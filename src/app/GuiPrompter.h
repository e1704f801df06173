#pragma once

#include "common/IPrompter.h"

// The desktop program's prompter: message boxes and file dialogs, shown on the GUI thread whichever
// thread asks (a job on its worker waits for the answer).
class GuiPrompter : public IPrompter {
 public:
  Button message(Kind kind, const QString& text, Buttons buttons = Ok, const QString& title = {}) override;
  QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
  QString saveFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
};
