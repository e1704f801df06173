#pragma once

#include "common/IPrompter.h"

// The prompter that pages and dialogs hand to the core inside their jobs: it passes every box on,
// except while the job running on this thread was cancelled. A cancelled step's exchanges fail with a
// "cancelled" result, and the core would report each of them; the user asked for the stop, so those
// boxes are left out, and a question is answered with the button that goes on least (Cancel, No, Abort).
// Work that a cancelled job still owes the device runs under a token of its own and shows its boxes.
class QuietWhenCancelledPrompter : public IPrompter {
 public:
  explicit QuietWhenCancelledPrompter(IPrompter& target) : mTarget(target) {}

  Button message(Kind kind, const QString& text, Buttons buttons = Ok, const QString& title = {}) override;
  QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
  QString saveFileName(const QString& title, const QString& filter, const QString& dir = {}) override;

  // The answer given in place of a question while the job is cancelled.
  static Button QuietAnswer(Buttons buttons);

 private:
  IPrompter& mTarget;
};
