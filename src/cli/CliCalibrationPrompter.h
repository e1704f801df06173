#pragma once

#include <QStringList>

#include "common/IPrompter.h"

// The prompter of the calibration commands: notes and questions go to stderr as with the console
// prompter; the store question is answered by the command's option (Yes unless --no-store); error
// messages are collected, so that a failed command reports them once, as its failure text.
class CliCalibrationPrompter : public IPrompter {
 public:
  explicit CliCalibrationPrompter(bool pStore = true) : mStore(pStore) {}

  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override;
  QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }

  const QStringList& errors() const { return mErrors; }
  QString errorText() const { return mErrors.join(QLatin1Char('\n')); }
  // Prints the collected errors to stderr (for failures that do not end the command).
  void flushErrors();

 private:
  bool mStore;
  QStringList mErrors;
};
