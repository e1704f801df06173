/*
 * Turns the prompts of a step-by-step command into lines on stderr, plain or as one JSON object
 * each, and reads the answers from stdin. Errors are collected in mErrors whether or not they are
 * shown at once, so a caller can compare counts before and after a step. Input beyond one line
 * stays in mPending for the next question.
 */
#include "cli/CliStepPrompter.h"

#include <poll.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstdio>

#include "calibration/WriteSafetyTexts.h"
#include "cli/CliInterrupt.h"
#include "common/tCancelToken.h"

CliStepPrompter::CliStepPrompter(bool pJson, bool pAnswerYes)
    : ConsolePrompter(true), mJsonOut(pJson), mAnswerYes(pAnswerYes) {
  setJson(pJson);
}

IPrompter::Button CliStepPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                           const QString& title) {
  if (kind == Kind::Warning && buttons == (Yes | No) && !mAnswerYes) {
    // A copy, so the keys added here do not stay in mPromptFields for later prompts.
    QJsonObject fields = mPromptFields;
    fields.insert(QStringLiteral("prompt"), QStringLiteral("confirm"));
    fields.insert(QStringLiteral("answers"), QStringLiteral("yes"));
    ask(text + QLatin1Char(' ') + CalText::Text(CalText::AnswerYesToUse), fields);
    QString line;
    // End of input, a signal or an overlong line counts as No. So does any answer but a lower-case
    // "yes": "y" and "Yes" decline.
    if (!readLine(line)) return No;
    return line.trimmed() == QLatin1String("yes") ? Yes : No;
  }
  if (kind != Kind::Error) return ConsolePrompter::message(kind, text, buttons, title);
  // A request stopped by a signal fails on purpose: the command says why it ends.
  if (tCancelToken::CurrentCancelled()) return Ok;
  mErrors << text;
  if (mLive)
    print(QJsonObject{{QStringLiteral("message"), QStringLiteral("error")}, {QStringLiteral("text"), text}},
          text);
  return Ok;
}

void CliStepPrompter::note(const QString& text) {
  print(
      QJsonObject{{QStringLiteral("message"), QStringLiteral("information")}, {QStringLiteral("text"), text}},
      text);
}

// fields is taken by value because the text is added to it, replacing a "text" entry of the
// caller.
void CliStepPrompter::ask(const QString& text, QJsonObject fields) {
  fields.insert(QStringLiteral("text"), text);
  print(fields, text);
}

void CliStepPrompter::print(const QJsonObject& object, const QString& text) {
  if (mJsonOut)
    std::fprintf(stderr, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  // A script on the other end of a pipe must see the question before readLine waits for its
  // answer.
  std::fflush(stderr);
}

bool CliStepPrompter::readLine(QString& pLine) {
  // Read by hand rather than with std::getline: the wait ends at a signal, and a line without end
  // (calibrate < /dev/zero) cannot grow without bound.
  for (;;) {
    const size_t end = mPending.find('\n');
    if (end != std::string::npos && end <= cMaxLine) {
      std::string line = mPending.substr(0, end);
      // Only this line is removed: when "yes\nyes\n" arrives in one read, the second answer serves
      // the next call without polling.
      mPending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pLine = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
      return true;
    }
    if (mPending.size() > cMaxLine) {
      mPending.clear();
      note(CalText::Text(CalText::AnswerTooLong).arg(cMaxLine));
      return false;
    }
    if (CliInterrupt::requested()) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // The 100 ms limit brings the loop back to the signal check even when no input comes.
    const int ready = ::poll(&fd, 1, 100);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The end of the input: a last line without its line end still counts.
      if (mPending.empty()) return false;
      pLine = QString::fromLocal8Bit(mPending.data(), qsizetype(mPending.size())).remove(QLatin1Char('\r'));
      mPending.clear();
      return true;
    }
    // At most cMaxLine bytes are pending here, so the buffer never exceeds cMaxLine + 1024.
    mPending.append(buffer, size_t(n));
  }
}
