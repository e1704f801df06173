#pragma once

#include "common/IPrompter.h"

// The desktop program's prompter: message boxes, file dialogs and the event pump of the GUI thread.
class GuiPrompter : public IPrompter {
 public:
  Button message(Kind kind, const QString& text, Buttons buttons = Ok, const QString& title = {}) override;
  QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
  QString saveFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
  void processEvents() override;
};
