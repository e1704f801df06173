#pragma once

#include <QString>
#include <functional>

#include "common/tCancelToken.h"

// Guards a command that writes registers against SIGINT, SIGTERM, SIGHUP and a broken pipe for its
// lifetime: its token is current on this thread, and the first signal cancels it, so that the running
// job sends nothing more once the register write in progress is complete (a register begun is written
// whole). The command then does what a cancel does, under a token of its own, and ends with
// CliInterrupt::exitCode(). A second signal prints pWaiting ("Please wait: ..."); a third runs pAbandon
// (it records what the device holds and says so) and ends the program.
class CliSignalGuard {
 public:
  CliSignalGuard(const QString& pWaiting, std::function<QString()> pAbandon = {});
  ~CliSignalGuard();
  CliSignalGuard(const CliSignalGuard&) = delete;
  CliSignalGuard& operator=(const CliSignalGuard&) = delete;

  // Whether a signal stopped the command.
  static bool stopped();

 private:
  tCancelToken mToken;
  tCancelToken::Scope mScope;
};
