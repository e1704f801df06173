#pragma once

#include "common/IPrompter.h"

// The prompter a page hands to the core code it runs in a job: it passes every question and message on
// to the window's prompter, except the error boxes of a job that was cancelled (closing the window, a
// Stop): a cancelled step is no failure the user has to confirm.
class TJobPrompter : public IPrompter {
 public:
  explicit TJobPrompter(IPrompter& pPrompter) : mPrompter(pPrompter) {}

  Button message(Kind kind, const QString& text, Buttons buttons = Ok, const QString& title = {}) override;
  QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
  QString saveFileName(const QString& title, const QString& filter, const QString& dir = {}) override;

 private:
  IPrompter& mPrompter;
};
