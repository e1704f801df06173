#include "jobs/tJobRunner.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <exception>

#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

namespace {

// Set while the program ends: the GUI thread takes no more calls.
std::atomic<int> gRunnersStopping{0};

}  // namespace

tJobRunner::tJobRunner(QObject* parent) : QObject(parent) {
  mThread = QThread::create([this] { workerLoop(); });
  mThread->setObjectName(QStringLiteral("Device jobs"));
  mThread->start();
}

tJobRunner::~tJobRunner() {
  ++gRunnersStopping;
  {
    std::lock_guard lock(mMutex);
    mStop = true;
    if (mRunning) mRunning->cancel();
    for (Job& j : mQueue) j.token->cancel();
    mQueue.clear();
  }
  mWake.notify_all();
  mThread->wait();
  delete mThread;
  --gRunnersStopping;
}

bool tJobRunner::CallOnGui(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool abandoned = false;
    bool done = false;
    std::exception_ptr failure;  // what fn threw, handed back to the waiting thread
  };
  // Releases the waiting thread however the call ends.
  struct Release {
    State& state;
    ~Release() {
      std::lock_guard lock(state.mutex);
      state.done = true;
      state.cv.notify_all();
    }
  };
  auto state = std::make_shared<State>();
  QMetaObject::invokeMethod(
      app,
      [state, &fn] {
        {
          std::lock_guard lock(state->mutex);
          if (state->abandoned) return;  // the caller gave up (the program ends)
          state->started = true;
        }
        Release release{*state};
        // An exception must not cross the event loop: it goes back to the caller, which reports it.
        try {
          fn();
        } catch (...) {
          state->failure = std::current_exception();
        }
      },
      Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  while (!state->done) {
    state->cv.wait_for(lock, std::chrono::milliseconds(50));
    if (!state->started && gRunnersStopping.load() > 0) {
      // The GUI thread waits for this worker: give up, so that neither waits for ever. fn (a reference
      // into the caller's frame) will not run later.
      state->abandoned = true;
      return false;
    }
  }
  if (state->failure) std::rethrow_exception(state->failure);
  return true;
}

std::shared_ptr<tCancelToken> tJobRunner::post(QObject* context, Work work, Done done) {
  Job job{std::make_shared<tCancelToken>(), context, std::move(work), std::move(done), {}};
  auto token = job.token;
  enqueue(std::move(job));
  return token;
}

bool tJobRunner::postTick(const QString& kind, QObject* context, Work work, Done done) {
  {
    std::lock_guard lock(mMutex);
    for (const Job& j : mQueue)
      if (j.kind == kind) return false;
  }
  enqueue({std::make_shared<tCancelToken>(), context, std::move(work), std::move(done), kind});
  return true;
}

void tJobRunner::enqueue(Job job) {
  const bool user = job.kind.isEmpty();
  ++mAllJobs;
  if (user && ++mUserJobs == 1) emit busyChanged(true);
  {
    std::lock_guard lock(mMutex);
    mQueue.push_back(std::move(job));
  }
  mWake.notify_all();
}

void tJobRunner::cancelAll() {
  std::lock_guard lock(mMutex);
  if (mRunning) mRunning->cancel();
  for (Job& j : mQueue) j.token->cancel();
}

void tJobRunner::workerLoop() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mMutex);
      mWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
      if (mStop) return;
      job = std::move(mQueue.front());
      mQueue.pop_front();
      mRunning = job.token;
    }
    runJob(job);
    {
      std::lock_guard lock(mMutex);
      mRunning.reset();
    }
    const bool user = job.kind.isEmpty();
    QMetaObject::invokeMethod(
        this, [this, user] { finished(user); }, Qt::QueuedConnection);
  }
}

void tJobRunner::runJob(Job& job) {
  QString failure;
  {
    tCancelToken::Scope scope(job.token.get());
    try {
      job.work();
    } catch (const eSendaro& e) {
      failure = e.message();
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
      failure = ResourceHandler.getResourceString(2935);
    }
  }
  try {
    CallOnGui([&] {
      if (!failure.isEmpty()) report(failure);
      if (!job.done || !job.context) return;
      try {
        job.done();
      } catch (const eSendaro& e) {
        report(e.message());
      } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
      } catch (...) {
        report(ResourceHandler.getResourceString(2935));
      }
    });
  } catch (...) {
    // The error handler itself failed: there is nobody left to tell, and the worker goes on.
  }
}

void tJobRunner::report(const QString& text) {
  if (mErrorHandler) mErrorHandler(text);
}

void tJobRunner::finished(bool userJob) {
  --mAllJobs;
  if (userJob && --mUserJobs == 0) emit busyChanged(false);
  if (mAllJobs == 0) emit idle();
}
