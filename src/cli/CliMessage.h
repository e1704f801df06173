#pragma once

#include <QString>
#include <cstdint>

#include "common/IPrompter.h"

// The lines sendaro-cli writes on stderr: plain text for people, or with --json one compact JSON object
// per line. Messages are {"message": KIND, "text": ...}; a failure is {"exitCode", "resultCode",
// "abortCode" or "driverCode", "text"}.
class CliMessage {
 public:
  static void setJson(bool pOn);
  static bool json();

  // A note, warning or other message of the program.
  static void print(IPrompter::Kind pKind, const QString& pText);
  // A failure: exit code 1 or 2, the result code of the device access (-1 where there is none) and the
  // abort or driver code that goes with it.
  static void printError(int pExitCode, const QString& pText, int pResultCode = -1, uint32_t pCode = 0);
  // Under --json, routes Qt's own log lines (which a plugin may write) into JSON objects as well.
  static void installQtMessageHandler();
  // The one hex style of the JSON fields: "0x" and upper-case digits, zero-padded to pDigits.
  static QString Hex(uint32_t pValue, int pDigits);
};
