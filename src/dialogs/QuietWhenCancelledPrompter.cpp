/*
 * Stands between a job's code and the real prompter and looks at the current job's token on each
 * call. If the token is set, it answers by itself without showing a box; otherwise it forwards the
 * call unchanged.
 */
#include "dialogs/QuietWhenCancelledPrompter.h"

#include "common/tCancelToken.h"

IPrompter::Button QuietWhenCancelledPrompter::QuietAnswer(Buttons buttons) {
  // The order decides: Ok together with Cancel gives Cancel, Ok alone gives Ok. A set with none of
  // these buttons gives NoButton.
  for (Button b : {Cancel, No, Abort, Ok, Ignore})
    if (buttons & b) return b;
  return NoButton;
}

IPrompter::Button QuietWhenCancelledPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                                      const QString& title) {
  if (tCancelToken::CurrentCancelled()) return QuietAnswer(buttons);
  return mTarget.message(kind, text, buttons, title);
}

QString QuietWhenCancelledPrompter::openFileName(const QString& title, const QString& filter,
                                                 const QString& dir) {
  if (tCancelToken::CurrentCancelled()) return {};
  return mTarget.openFileName(title, filter, dir);
}

QString QuietWhenCancelledPrompter::saveFileName(const QString& title, const QString& filter,
                                                 const QString& dir) {
  if (tCancelToken::CurrentCancelled()) return {};
  return mTarget.saveFileName(title, filter, dir);
}
