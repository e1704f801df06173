/*
 * Buffers memo lines and progress under a mutex and delivers them to the sink on the thread this
 * object lives in. The callbacks from output() feed add(), which flushes directly on that thread
 * and otherwise queues at most one flush.
 */
#include "TBootloaderFeed.h"

#include <QThread>

TBootloaderFeed::TBootloaderFeed(Sink pSink, QObject* parent) : QObject(parent), mSink(std::move(pSink)) {}

// The callbacks capture this, so they must not be called after the feed is destroyed.
tBootloaderOutput TBootloaderFeed::output() {
  tBootloaderOutput out;
  out.memoLine = [this](const QString& text) { add({MemoTimeStamp() + text}, std::nullopt); };
  out.listing = [this](const QStringList& lines) {
    if (!lines.isEmpty()) add(lines, std::nullopt);
  };
  out.progress = [this](int lo, int hi, int pos) { add({}, std::array<int, 3>{lo, hi, pos}); };
  return out;
}

void TBootloaderFeed::add(const QStringList& pLines, const std::optional<std::array<int, 3>>& pProgress) {
  bool post = false;
  {
    std::lock_guard lock(mMutex);
    mLines << pLines;
    if (pProgress) mProgress = pProgress;
    if (QThread::currentThread() != thread()) {
      const auto now = std::chrono::steady_clock::now();
      // Pending lines post without waiting for the interval. Progress held back here stays in
      // mProgress, where newer progress overwrites it, until a later flush.
      if (!mQueued && (!mLines.isEmpty() || now - mLastPost >= kInterval)) {
        mQueued = true;
        mLastPost = now;
        post = true;
      }
    }
  }
  if (QThread::currentThread() == thread())
    flush();
  else if (post)
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

void TBootloaderFeed::flush() {
  QStringList lines;
  std::optional<std::array<int, 3>> progress;
  {
    std::lock_guard lock(mMutex);
    lines.swap(mLines);
    progress.swap(mProgress);
    mQueued = false;
  }
  // The sink runs after the lock is released, so it may report output itself without deadlocking
  // on the non-recursive mutex.
  if (!lines.isEmpty() && mSink.lines) mSink.lines(lines);
  if (progress && mSink.progress) mSink.progress((*progress)[0], (*progress)[1], (*progress)[2]);
}
