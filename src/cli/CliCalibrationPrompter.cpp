/*
 * Collects errors for the caller, prints other messages through CliMessage and answers them from
 * the offered buttons without waiting for input.
 */
#include "cli/CliCalibrationPrompter.h"

#include <QCoreApplication>

#include "cli/CliMessage.h"

IPrompter::Button CliCalibrationPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                                  const QString&) {
  if (kind == Kind::Error) {
    mErrors << text;
    return Ok;
  }
  CliMessage::print(kind, text);
  // --no-store declines only confirmations that offer Cancel; other messages get Yes before Ok.
  if (kind == Kind::Confirmation && !mStore && (buttons & Cancel)) return Cancel;
  for (Button b : {Yes, Ok})
    if (buttons & b) return b;
  return (buttons & Cancel) ? Cancel : NoButton;
}

void CliCalibrationPrompter::flushErrors() {
  for (const QString& e : mErrors) CliMessage::print(Kind::Error, e);
  mErrors.clear();
}
