/*
 * Records each message, then answers from the front of the queue, whichever buttons were offered,
 * or by a fixed order once it is empty.
 */
#include "common/ScriptedPrompter.h"

IPrompter::Button ScriptedPrompter::message(Kind kind, const QString& text, Buttons buttons, const QString&) {
  mShown.append({kind, text, buttons});
  if (!mAnswers.isEmpty()) return mAnswers.takeFirst();
  for (Button b : {Yes, Ok, Cancel, No})
    if (buttons & b) return b;
  return NoButton;
}

QStringList ScriptedPrompter::texts() const {
  QStringList out;
  for (const Shown& s : mShown) out << s.text;
  return out;
}
