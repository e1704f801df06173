#pragma once

#include <QJsonObject>
#include <QString>
#include <chrono>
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
  // pAlso: further fields of the JSON object (the node and object of one failed access among several).
  static void printError(int pExitCode, const QString& pText, int pResultCode = -1, uint32_t pCode = 0,
                         const QJsonObject& pAlso = {});
  // Under --json, routes Qt's own log lines (which a plugin may write) into JSON objects as well.
  static void installQtMessageHandler();
  // The one hex style of the JSON fields: "0x" and upper-case digits, zero-padded to pDigits.
  static QString Hex(uint32_t pValue, int pDigits);
  // The one time style of the JSON fields: UTC, ISO 8601 with microseconds, as the bus trace has them
  // ("2026-12-18T01:15:32.250713Z").
  static QString Time(std::chrono::system_clock::time_point pWhen);
};
