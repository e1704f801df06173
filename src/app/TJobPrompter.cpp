/*
 * Stands between a job's code and the window's prompter, and forwards all calls but one case in
 * message().
 */
#include "TJobPrompter.h"

#include "common/tCancelToken.h"

IPrompter::Button TJobPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                        const QString& title) {
  // Ok is returned as if the user had confirmed the box; questions and information still appear
  // after a cancel.
  if (kind == Kind::Error && tCancelToken::CurrentCancelled()) return Ok;
  return mPrompter.message(kind, text, buttons, title);
}

QString TJobPrompter::openFileName(const QString& title, const QString& filter, const QString& dir) {
  return mPrompter.openFileName(title, filter, dir);
}

QString TJobPrompter::saveFileName(const QString& title, const QString& filter, const QString& dir) {
  return mPrompter.saveFileName(title, filter, dir);
}
