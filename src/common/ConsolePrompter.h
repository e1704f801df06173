#pragma once

#include "common/IPrompter.h"

// Prompter of the command line: messages go to stderr; questions take the answer chosen by the
// caller's options (by default the first of Yes, Ok), and file names come from options, never asked.
class ConsolePrompter : public IPrompter {
 public:
  explicit ConsolePrompter(bool answerYes = true) : mAnswerYes(answerYes) {}

  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override;
  QString openFileName(const QString&, const QString&, const QString&) override { return mOpenFile; }
  QString saveFileName(const QString&, const QString&, const QString&) override { return mSaveFile; }

  void setOpenFile(const QString& f) { mOpenFile = f; }
  void setSaveFile(const QString& f) { mSaveFile = f; }
  // Output for programs: messages become JSON objects {"message": kind, "text": ...}; error messages
  // are kept back for the command's one error object (takeError).
  void setJson(bool on) { mJson = on; }
  QString takeError();

 private:
  bool mAnswerYes;
  bool mJson = false;
  QString mError;
  QString mOpenFile, mSaveFile;
};
