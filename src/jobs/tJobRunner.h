#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "common/tCancelToken.h"

class QThread;

// Runs the device work of the window as jobs on one worker thread, one at a time, in the order they were
// queued. A job is straight-line code: its exchanges wait on the worker, its questions go through the
// prompter (which hands them to the GUI thread), and its cancel token is current while it runs.
//
// After a job's work, its completion runs on the GUI thread while the worker waits for it: the device
// objects belong to the running job, and a completion may read them before the next job starts. A
// completion whose context object is gone is skipped.
//
// Jobs started by the user make the runner busy (busyChanged), so that the window can disable what would
// conflict; background jobs (timer ticks) do not. A tick is queued unless one of its kind still waits,
// so a slow bus delays ticks but never piles them up.
class tJobRunner : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<void()>;
  using Done = std::function<void()>;
  using ErrorHandler = std::function<void(const QString&)>;

  explicit tJobRunner(QObject* parent = nullptr);
  // Cancels every job and waits for the worker; a job waiting for the GUI thread gets no answer then.
  ~tJobRunner() override;

  // Queues a job started by the user. The returned token cancels it.
  std::shared_ptr<tCancelToken> post(QObject* context, Work work, Done done = {});
  // Queues a background job unless a job of this kind waits already (true: queued).
  bool postTick(const QString& kind, QObject* context, Work work, Done done = {});
  // Cancels the running job and every queued one (they still run, without sending a frame, and their
  // completions run). Jobs queued afterwards are not affected.
  void cancelAll();

  // A job started by the user runs or waits (GUI thread).
  bool busy() const { return mUserJobs > 0; }
  // Any job runs or waits (GUI thread).
  bool active() const { return mAllJobs > 0; }

  // Where exceptions of a job's work or completion are reported (on the GUI thread).
  void setErrorHandler(ErrorHandler handler) { mErrorHandler = std::move(handler); }

  // Runs fn on the GUI thread and returns when it has run; on the GUI thread itself, runs it at once.
  // False (fn not run) when the program is ending and the GUI thread takes no more work. Whatever fn
  // throws is thrown again here, on the calling thread, once fn has ended: the wait ends either way.
  static bool CallOnGui(const std::function<void()>& fn);

  // The thread the jobs run on (the device objects' owner).
  QThread* workerThread() const { return mThread; }

 signals:
  void busyChanged(bool busy);
  // No job runs or waits any more.
  void idle();

 private:
  struct Job {
    std::shared_ptr<tCancelToken> token;
    QPointer<QObject> context;
    Work work;
    Done done;
    QString kind;  // empty for jobs started by the user
  };

  void enqueue(Job job);
  void workerLoop();
  void runJob(Job& job);
  void finished(bool userJob);  // GUI thread
  void report(const QString& text);

  QThread* mThread = nullptr;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<Job> mQueue;
  std::shared_ptr<tCancelToken> mRunning;
  bool mStop = false;
  int mUserJobs = 0;  // GUI thread
  int mAllJobs = 0;   // GUI thread
  ErrorHandler mErrorHandler;
};
