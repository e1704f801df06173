#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "cli/CliContext.h"

// A usage error: the command line is wrong (exit status 2, with a usage line).
class CliUsageError : public std::runtime_error {
 public:
  explicit CliUsageError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// A device or bus failure, already in the program's own wording (exit status 1). Where a device
// access failed, the result code (1 SDO abort, 2 driver refused, 3 no answer in time) and its data
// (the abort code for 1, the driver code for 2) go with it; -1 where there is none.
class CliFailure : public std::runtime_error {
 public:
  explicit CliFailure(const QString& m, int resultCode = -1, uint32_t code = 0)
      : std::runtime_error(m.toStdString()), mResultCode(resultCode), mCode(code) {}
  // A failed device access: pResult is its result code; the abort code goes with an SDO abort, the driver
  // code with a driver refusal.
  static CliFailure Device(const QString& m, uint8_t pResult, uint32_t pAbortCode, uint32_t pDriverCode) {
    return CliFailure(m, pResult, pResult == 2 ? pDriverCode : pAbortCode);
  }
  // A failure of a core step that reports only texts: with the codes of the first device access that failed
  // in it (the device object's FailedAccessResult, forgotten at each connect), none when no access failed.
  static CliFailure OfStep(const QString& m, const tCANopenDMU& pDMU) {
    if (pDMU.FailedAccessResult() == 0) return CliFailure(m);
    return CliFailure(m, pDMU.FailedAccessResult(), pDMU.FailedAccessCode());
  }
  int resultCode() const { return mResultCode; }
  uint32_t code() const { return mCode; }

 private:
  int mResultCode;
  uint32_t mCode;
};

// One command of sendaro-cli. Each command's source file registers itself with a static
// CliCommandRegistrar, so that adding a command touches no shared table.
struct CliCommand {
  QString name;   // first word, such as "sdo"
  QString usage;  // usage lines without the program name
  std::function<int(CliContext&, QStringList)> run;
};

class CliCommandRegistrar {
 public:
  CliCommandRegistrar(const QString& name, const QString& usage,
                      std::function<int(CliContext&, QStringList)> run);
  static const QList<CliCommand>& commands();
  static const CliCommand* find(const QString& name);
};

// The last n arguments of the command came after "--": they are never taken as options.
void SetVerbatimArguments(qsizetype n);
// Option helpers for commands: take "--name VALUE" out of args (not out of the arguments after "--").
QString TakeOption(QStringList& args, const QString& name, const QString& fallback = {});
bool TakeFlag(QStringList& args, const QString& name);
// Integer in decimal, or hexadecimal with "0x" or "$"; a usage error names the option when bad. Only the
// digits (and a leading "-"): no blanks, no "+".
qint64 ParseInteger(const QString& text, const QString& what, qint64 min, qint64 max);
qint64 ParseHex(const QString& text, const QString& what, qint64 min, qint64 max);
// Takes "--unit NAME" out of args: the index of a pressure unit, -1 when the option is not given; a name
// that is no pressure unit is a usage error.
int TakeUnitOption(QStringList& args);
// Raises a usage error when arguments are left over.
void RequireNoMoreArgs(const QStringList& args);
