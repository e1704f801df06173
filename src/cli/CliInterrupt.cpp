/*
 * Turns signals into an orderly end of the program. The handler records the first signal and
 * writes a byte to a pipe; a detached watcher thread reads it, wakes sleepers and either steps
 * through the guard's functions or ends the process. Guard, flush and wake-up share one mutex,
 * while the signal number is atomic so that the handler needs no lock.
 */
#include "cli/CliInterrupt.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> gSignal{0};
std::atomic<bool> gPolled{false};
int gPipe[2] = {-1, -1};
// Never destroyed: the watcher may still wait on them while the program ends.
std::mutex& gMutex = *new std::mutex;
std::condition_variable& gWake = *new std::condition_variable;
std::function<void()>& gFlush = *new std::function<void()>;
CliInterrupt::Guard& gGuard = *new CliInterrupt::Guard;
bool gGuarded = false;  // under gMutex
int gGuardedSignals = 0;

void onSignal(int sig) {
  int expected = 0;
  // Every write to a broken pipe raises SIGPIPE again: only a first one counts, never as a second or
  // third signal that would cut a write-back short.
  if (!gSignal.compare_exchange_strong(expected, sig) && sig == SIGPIPE) return;
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &c, 1);
}

// Called with gMutex held, so gFlush must not call back into functions that lock it. _exit skips
// destructors and stdio's own flushing, hence the explicit flushes.
[[noreturn]] void endProgram() {
  if (gFlush) gFlush();
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(CliInterrupt::exitCode());
}

void watch() {
  for (;;) {
    char c = 0;
    if (::read(gPipe[0], &c, 1) <= 0) continue;
    std::unique_lock lock(gMutex);
    gWake.notify_all();
    if (gGuarded) {
      ++gGuardedSignals;
      if (gGuardedSignals == 1) {
        if (gGuard.stop) gGuard.stop();
        continue;
      }
      if (gGuardedSignals == 2) {
        if (gGuard.waiting) gGuard.waiting();
        continue;
      }
      if (gGuard.abandon) gGuard.abandon();
      endProgram();
    }
    // Waiting releases the mutex, so a command in sleepFor or sleepUntil can return and finish by
    // itself.
    if (gPolled) gWake.wait_for(lock, CliInterrupt::cGracePeriod);
    endProgram();
  }
}

}  // namespace

void CliInterrupt::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe(gPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(sig, &action, nullptr);
    std::thread(watch).detach();
  });
}

void CliInterrupt::setFlush(std::function<void()> pFlush) {
  std::lock_guard lock(gMutex);
  gFlush = std::move(pFlush);
}

void CliInterrupt::setPolled(bool pPolled) {
  gPolled = pPolled;
}

// The guard's functions run under gMutex and must not call setGuard, clearGuard or the sleeps.
void CliInterrupt::setGuard(Guard pGuard) {
  std::lock_guard lock(gMutex);
  gGuard = std::move(pGuard);
  gGuarded = true;
  // An earlier signal counts as the first, and its stop runs on the calling thread.
  gGuardedSignals = requested() ? 1 : 0;
  if (gGuardedSignals == 1 && gGuard.stop) gGuard.stop();
}

void CliInterrupt::clearGuard() {
  std::lock_guard lock(gMutex);
  gGuarded = false;
  gGuard = Guard{};
}

bool CliInterrupt::requested() {
  return gSignal != 0;
}

int CliInterrupt::exitCode() {
  const int sig = gSignal;
  return sig == 0 ? 0 : 128 + sig;
}

bool CliInterrupt::sleepFor(std::chrono::milliseconds pTime) {
  std::unique_lock lock(gMutex);
  // The predicate is tested before waiting, so an earlier signal returns false at once.
  return !gWake.wait_for(lock, pTime, [] { return requested(); });
}

bool CliInterrupt::sleepUntil(std::chrono::steady_clock::time_point pWhen) {
  std::unique_lock lock(gMutex);
  return !gWake.wait_until(lock, pWhen, [] { return requested(); });
}
