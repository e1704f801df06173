#pragma once

#include "common/IPrompter.h"

// The prompter of the manual builder: it shows nothing, declines every question (No, then Cancel) and
// chooses no file, so that pressing a button for a picture never starts a device procedure.
class ManualPrompter : public IPrompter {
 public:
  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override;
  QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
};
