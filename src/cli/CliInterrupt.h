#pragma once

#include <chrono>
#include <functional>

// SIGINT and SIGTERM for sendaro-cli. A command that runs until it is interrupted (a monitor, an endless
// reading) marks itself polled, looks at requested() and ends on its own with exitCode(); any other command
// is ended by a watcher thread: it runs the flush (the bus trace), flushes stdout and stderr and ends the
// program with 128 + the signal (130 for SIGINT, 143 for SIGTERM).
class CliInterrupt {
 public:
  // Installs the handlers and starts the watcher (once).
  static void install();
  // What must reach the disk before the program ends at a signal; runs on the watcher thread, so it must
  // be thread-safe. An empty function clears it.
  static void setFlush(std::function<void()> pFlush);
  // The running command ends on its own at a signal; it still gets a grace period, then the watcher ends it.
  static void setPolled(bool pPolled);

  static bool requested();
  // 128 + the signal received, 0 before any.
  static int exitCode();
  // Sleeps for pTime or until a signal comes; false when a signal came.
  static bool sleepFor(std::chrono::milliseconds pTime);
  // Sleeps until pWhen or until a signal comes; false when a signal came.
  static bool sleepUntil(std::chrono::steady_clock::time_point pWhen);

  static constexpr std::chrono::milliseconds cGracePeriod{2000};
};
