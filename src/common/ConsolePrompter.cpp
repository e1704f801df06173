#include "common/ConsolePrompter.h"

#include <QCoreApplication>
#include <cstdio>

IPrompter::Button ConsolePrompter::message(Kind, const QString& text, Buttons buttons, const QString& title) {
  const QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  if (mAnswerYes) {
    for (Button b : {Yes, Ok, Retry, Ignore})
      if (buttons & b) return b;
  }
  for (Button b : {No, Cancel, Abort, Ok})
    if (buttons & b) return b;
  return NoButton;
}

void ConsolePrompter::processEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
