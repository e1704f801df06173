#pragma once

#include <QJsonObject>
#include <QStringList>

#include "common/ConsolePrompter.h"

// The prompter of the commands that run a procedure step by step (calibrate, scale): while the steps
// run, every message goes to stderr at once, also an error, because the procedure goes on after it (a
// step that stopped is asked for again); with --json each is one object. Outside the steps errors are
// only kept, for the command's one failure text. Questions are answered Yes, as by the console prompter,
// so a warning is shown and the procedure goes on. Reads the answers of the steps, one line at a time,
// from standard input.
class CliStepPrompter : public ConsolePrompter {
 public:
  explicit CliStepPrompter(bool pJson);

  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override;

  // Whether errors are printed as they come (the steps run) or only kept.
  void setLiveErrors(bool pLive) { mLive = pLive; }
  // A note on stderr (plain text, or {"message": "information", "text": ...}).
  void note(const QString& text);
  // A question for one line of standard input: the text, or with --json the object with "text" added.
  void ask(const QString& text, QJsonObject fields);
  // The next line of standard input without its line end; false at the end of the input.
  bool readLine(QString& pLine);

  int errorCount() const { return int(mErrors.size()); }
  // The errors from the pFrom-th on, one per line.
  QString errorsFrom(int pFrom) const { return mErrors.mid(pFrom).join(QLatin1Char('\n')); }

 private:
  void print(const QJsonObject& object, const QString& text);

  bool mJsonOut;
  bool mLive = false;
  QStringList mErrors;
};
