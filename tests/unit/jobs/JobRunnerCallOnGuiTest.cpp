// tJobRunner::CallOnGui: the worker's wait for the GUI thread ends however the call ends.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/eSendaro.h"
#include "jobs/tJobRunner.h"

namespace {

// Serves this (the application's) thread's queued calls until done holds; false when it never did.
bool ServeUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

// Runs body on a thread of its own while this thread serves its queued calls.
void RunOffTheGuiThread(const std::function<void()>& body) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([body, finished] {
    body();
    *finished = true;
  });
  if (ServeUntil([&] { return finished->load(); })) {
    worker.join();
    return;
  }
  ADD_FAILURE() << "the call on the GUI thread never returned";
  worker.detach();
}

TEST(JobRunnerCallOnGui, AThrowingCallEndsTheWaitAndIsThrownToTheCaller) {
  const struct {
    const char* what;
    std::function<void()> call;
    QString expected;  // the text the caller catches, empty: none
  } cases[] = {
      {"returns", [] {}, QString()},
      {"throws the program's error", [] { throw eSendaro(QStringLiteral("dialog failed")); },
       QStringLiteral("dialog failed")},
      {"throws a standard exception", [] { throw std::runtime_error("out of range"); },
       QStringLiteral("out of range")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool onGui = false;
    bool returned = false;
    QString caught;
    RunOffTheGuiThread([&] {
      try {
        returned = tJobRunner::CallOnGui([&] {
          onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
          c.call();
        });
      } catch (const eSendaro& e) {
        caught = e.message();
      } catch (const std::exception& e) {
        caught = QString::fromUtf8(e.what());
      }
    });
    EXPECT_TRUE(onGui);
    EXPECT_EQ(caught, c.expected);
    EXPECT_EQ(returned, c.expected.isEmpty());
  }
}

// A job whose question to the GUI thread throws is reported through the error handler, and the runner
// goes on with the next job.
TEST(JobRunnerCallOnGui, AJobWhoseGuiCallThrowsIsReportedAndTheNextRuns) {
  tJobRunner runner;
  QStringList reported;
  runner.setErrorHandler([&](const QString& text) { reported << text; });
  bool nextRan = false;
  runner.post(nullptr, [] { tJobRunner::CallOnGui([] { throw eSendaro(QStringLiteral("no dialog")); }); });
  runner.post(nullptr, [&] { nextRan = true; });
  ASSERT_TRUE(ServeUntil([&] { return !runner.active(); })) << "the runner hangs";
  EXPECT_EQ(reported, QStringList{QStringLiteral("no dialog")});
  EXPECT_TRUE(nextRan);
}

}  // namespace
