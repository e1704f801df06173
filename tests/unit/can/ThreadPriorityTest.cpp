// Raising the bus thread ahead of other work: only the calling thread changes, as far as the call says
// it went, and the environment's opt-out leaves every thread as it is.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <thread>

#include "can/tThreadPriority.h"

namespace {

// The two values a raise can change, read before and after it for comparison.
struct Scheduling {
  int nice = 0;
  int policy = SCHED_OTHER;
};

Scheduling Current() {
  Scheduling s;
  // Linux keeps a nice value per thread, so the thread's own id is passed; the process id would
  // read the main thread.
  s.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  sched_param param{};
  pthread_getschedparam(pthread_self(), &s.policy, &param);
  return s;
}

struct Outcome {
  Scheduling before, after;
  tThreadPriority::Raised raised = tThreadPriority::Raised::None;
};

// The raise happens on a short-lived thread and ends with it, so the test's own thread keeps its
// priority. The join must come before the return, as the thread writes into o by reference.
Outcome RaiseOnOwnThread() {
  Outcome o;
  std::thread t([&o] {
    o.before = Current();
    o.raised = tThreadPriority::RaiseCurrentThread();
    o.after = Current();
  });
  t.join();
  return o;
}

TEST(ThreadPriorityTest, TheCallingThreadRunsAsFarAsTheCallSaysAndNoOtherChanges) {
  // A value of "normal" inherited from the shell would turn the raise off.
  qunsetenv("SENDARO_BUS_PRIORITY");
  const Scheduling mine = Current();
  const Outcome o = RaiseOnOwnThread();
  // What the system permits differs between machines, so any result is accepted as long as the
  // thread's state agrees with it. A lower nice value means a higher priority, hence LT.
  switch (o.raised) {
    case tThreadPriority::Raised::Nice:
      EXPECT_LT(o.after.nice, o.before.nice);
      EXPECT_GE(o.after.nice, tThreadPriority::kBestNice);
      EXPECT_EQ(o.after.policy, SCHED_OTHER);
      break;
    case tThreadPriority::Raised::RealTime:
      EXPECT_EQ(o.after.policy, SCHED_RR);
      break;
    case tThreadPriority::Raised::None:
      EXPECT_EQ(o.after.nice, o.before.nice);
      EXPECT_EQ(o.after.policy, o.before.policy);
      break;
  }
  const Scheduling mineAfter = Current();
  EXPECT_EQ(mineAfter.nice, mine.nice);
  EXPECT_EQ(mineAfter.policy, mine.policy);
}

TEST(ThreadPriorityTest, TheEnvironmentsOptOutLeavesTheThreadAsItIs) {
  qputenv("SENDARO_BUS_PRIORITY", QByteArray("normal"));
  const Outcome o = RaiseOnOwnThread();
  // The environment belongs to the whole process; left set, the opt-out would reach later tests.
  qunsetenv("SENDARO_BUS_PRIORITY");
  EXPECT_EQ(o.raised, tThreadPriority::Raised::None);
  EXPECT_EQ(o.after.nice, o.before.nice);
  EXPECT_EQ(o.after.policy, o.before.policy);
}

}  // namespace
