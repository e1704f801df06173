#include "cli/CliCalibrationPrompter.h"

#include <QCoreApplication>
#include <cstdio>

IPrompter::Button CliCalibrationPrompter::message(Kind kind, const QString& text, Buttons buttons,
                                                  const QString&) {
  if (kind == Kind::Error) {
    mErrors << text;
    return Ok;
  }
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
  if (kind == Kind::Confirmation && !mStore && (buttons & Cancel)) return Cancel;
  for (Button b : {Yes, Ok})
    if (buttons & b) return b;
  return (buttons & Cancel) ? Cancel : NoButton;
}


void CliCalibrationPrompter::flushErrors() {
  for (const QString& e : mErrors) std::fprintf(stderr, "%s\n", e.toLocal8Bit().constData());
  std::fflush(stderr);
  mErrors.clear();
}
