/*
 * Answers each message at once, without waiting for a user.
 */
#include "ManualPrompter.h"

IPrompter::Button ManualPrompter::message(Kind, const QString&, Buttons buttons, const QString&) {
  // Order decides: Ok with Cancel gives Cancel.
  for (Button b : {No, Cancel, Ok})
    if (buttons & b) return b;
  return NoButton;
}
