/*
 * Raises the calling thread by trying nice values first and round-robin scheduling second, and
 * reports which one the system granted.
 */
#include "can/tThreadPriority.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

tThreadPriority::Raised tThreadPriority::RaiseCurrentThread() {
  if (qgetenv("SENDARO_BUS_PRIORITY") == "normal") return Raised::None;
#ifdef __linux__
  // On Linux a nice value set for a thread id holds for that thread only.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  // getpriority may return -1 as a valid nice value, so only errno tells a failure.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) {
    // Climbs from the best value: from nice 0 with a limit of -5, -10 to -6 are refused and -5 is
    // taken.
    for (int nice = kBestNice; nice < current; ++nice)
      if (setpriority(PRIO_PROCESS, tid, nice) == 0) return Raised::Nice;
  }
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return Raised::RealTime;
#endif
  return Raised::None;
}

const char* tThreadPriority::Name(Raised raised) {
  switch (raised) {
    case Raised::Nice:
      return "nice";
    case Raised::RealTime:
      return "real-time";
    case Raised::None:
      break;
  }
  return "normal";
}
