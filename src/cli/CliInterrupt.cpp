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

void onSignal(int sig) {
  int expected = 0;
  gSignal.compare_exchange_strong(expected, sig);
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &c, 1);
}

void watch() {
  char c = 0;
  while (::read(gPipe[0], &c, 1) < 0) {
  }
  {
    std::unique_lock lock(gMutex);
    gWake.notify_all();
    if (gPolled) gWake.wait_for(lock, CliInterrupt::cGracePeriod);
    if (gFlush) gFlush();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(CliInterrupt::exitCode());
}

}  // namespace

void CliInterrupt::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe(gPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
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

bool CliInterrupt::requested() {
  return gSignal != 0;
}

int CliInterrupt::exitCode() {
  const int sig = gSignal;
  return sig == 0 ? 0 : 128 + sig;
}

bool CliInterrupt::sleepFor(std::chrono::milliseconds pTime) {
  std::unique_lock lock(gMutex);
  return !gWake.wait_for(lock, pTime, [] { return requested(); });
}

bool CliInterrupt::sleepUntil(std::chrono::steady_clock::time_point pWhen) {
  std::unique_lock lock(gMutex);
  return !gWake.wait_until(lock, pWhen, [] { return requested(); });
}
