#pragma once

#include <QList>
#include <QStringList>

#include "common/IPrompter.h"

// Prompter for tests: records every message and answers questions from a queue
// (an empty queue answers with the first offered button of Yes, Ok, Cancel, No).
class ScriptedPrompter : public IPrompter {
 public:
  struct Shown {
    Kind kind;
    QString text;
    Buttons buttons;
  };

  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override;
  QString openFileName(const QString&, const QString&, const QString&) override { return takeFile(); }
  QString saveFileName(const QString&, const QString&, const QString&) override { return takeFile(); }

  QList<Button> mAnswers;
  QStringList mFiles;
  QList<Shown> mShown;

  QStringList texts() const;

 private:
  QString takeFile() { return mFiles.isEmpty() ? QString() : mFiles.takeFirst(); }
};
