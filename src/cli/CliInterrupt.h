#pragma once

#include <chrono>
#include <functional>

// SIGINT, SIGTERM, SIGHUP and SIGPIPE for sendaro-cli. A command that runs until it is interrupted (a
// monitor, an endless reading) marks itself polled, looks at requested() and ends on its own with
// exitCode(); any other command is ended by a watcher thread: it runs the flush (the bus trace), flushes
// stdout and stderr and ends the program with 128 + the signal (130 for SIGINT, 143 for SIGTERM, 129 for
// SIGHUP, 141 for a broken pipe).
//
// A command that writes registers guards itself instead: the first signal only calls the guard's stop
// (the command finishes the register write in progress, writes back what a cancel writes back and ends
// with exitCode()); a second one calls waiting (it says what the program waits for); a third calls
// abandon (it records what the device holds) and ends the program as above.
class CliInterrupt {
 public:
  struct Guard {
    std::function<void()> stop;
    std::function<void()> waiting;
    std::function<void()> abandon;
  };

  // Installs the handlers and starts the watcher (once).
  static void install();
  // What must reach the disk before the program ends at a signal; runs on the watcher thread, so it must
  // be thread-safe. An empty function clears it.
  static void setFlush(std::function<void()> pFlush);
  // The running command ends on its own at a signal; it still gets a grace period, then the watcher ends it.
  static void setPolled(bool pPolled);
  // Guards the running command until clearGuard; a signal that came before is passed to pGuard.stop at
  // once. The functions run on the watcher thread.
  static void setGuard(Guard pGuard);
  static void clearGuard();

  static bool requested();
  // 128 + the signal received, 0 before any.
  static int exitCode();
  // Sleeps for pTime or until a signal comes; false when a signal came.
  static bool sleepFor(std::chrono::milliseconds pTime);
  // Sleeps until pWhen or until a signal comes; false when a signal came.
  static bool sleepUntil(std::chrono::steady_clock::time_point pWhen);

  static constexpr std::chrono::milliseconds cGracePeriod{2000};
};
