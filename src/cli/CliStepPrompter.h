#pragma once

#include <QJsonObject>
#include <QStringList>
#include <string>

#include "common/ConsolePrompter.h"

// The prompter of the commands that run a procedure step by step (calibrate, scale): while the steps
// run, every message goes to stderr at once, also an error, because the procedure goes on after it (a
// step that stopped is asked for again); with --json each is one object. Outside the steps errors are
// only kept, for the command's one failure text. An error of a job stopped by a signal is neither shown
// nor kept (the command's own message says why it ends). A warning that asks Yes / No (a reference far
// from the suggestion) waits for a line: "yes" is Yes, anything else No; with answerYes (--yes) it is
// shown and answered Yes. Other questions are answered Yes, as by the console prompter. Reads the
// answers of the steps, one line at a time, from standard input.
class CliStepPrompter : public ConsolePrompter {
 public:
  // The longest answer line read; a longer one ends the input.
  static constexpr size_t cMaxLine = 4096;

  explicit CliStepPrompter(bool pJson, bool pAnswerYes = false);

  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override;

  // Whether errors are printed as they come (the steps run) or only kept.
  void setLiveErrors(bool pLive) { mLive = pLive; }
  // A note on stderr (plain text, or {"message": "information", "text": ...}).
  void note(const QString& text);
  // A question for one line of standard input: the text, or with --json the object with "text" added.
  void ask(const QString& text, QJsonObject fields);
  // Fields every prompt object carries besides its own (the node).
  void setPromptFields(const QJsonObject& pFields) { mPromptFields = pFields; }
  // The next line of standard input without its line end; false at the end of the input, after a line
  // longer than cMaxLine (with a note) and when a signal came (CliInterrupt::requested()).
  bool readLine(QString& pLine);

  int errorCount() const { return int(mErrors.size()); }
  // The errors from the pFrom-th on, one per line.
  QString errorsFrom(int pFrom) const { return mErrors.mid(pFrom).join(QLatin1Char('\n')); }

 private:
  void print(const QJsonObject& object, const QString& text);

  bool mJsonOut;
  bool mAnswerYes;
  bool mLive = false;
  QStringList mErrors;
  QJsonObject mPromptFields;
  std::string mPending;  // read from standard input, not yet taken as a line
};
