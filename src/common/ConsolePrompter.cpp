/*
 * Sends messages to stderr or, under JSON, holds errors back until takeError collects them, and
 * answers every question from the fixed choice without waiting for input.
 */
#include "common/ConsolePrompter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

QString ConsolePrompter::takeError() {
  const QString e = mError;
  mError.clear();
  return e;
}

IPrompter::Button ConsolePrompter::message(Kind kind, const QString& text, Buttons buttons,
                                           const QString& title) {
  const QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
  if (!mJson) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  } else if (kind == Kind::Error) {
    mError = mError.isEmpty() ? line : mError + QLatin1Char('\n') + line;
  } else {
    const QJsonObject o{{QStringLiteral("message"), QLatin1String(KindName(kind))},
                        {QStringLiteral("text"), line}};
    std::fprintf(stderr, "%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
  }
  std::fflush(stderr);
  // Yes | No gives Yes here; a set with none of these four, such as Cancel alone, falls through to
  // the refusing order below.
  if (mAnswerYes) {
    for (Button b : {Yes, Ok, Retry, Ignore})
      if (buttons & b) return b;
  }
  for (Button b : {No, Cancel, Abort, Ok})
    if (buttons & b) return b;
  return NoButton;
}
