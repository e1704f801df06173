#include "TMonitorFeed.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "can/CanFrameDecoder.h"
#include "can/PcanDriver.h"
#include "common/TResourceHandler.h"

TMonitorFeed::TMonitorFeed(QTextEdit& pane, PcanDriver& driver, QObject* parent)
    : QObject(parent), mPane(pane), mDriver(driver) {
  mPane.document()->setMaximumBlockCount(cMaxLines);
  mTimer.setInterval(cBatchPeriodMs);
  connect(&mTimer, &QTimer::timeout, this, &TMonitorFeed::flush);
}

TMonitorFeed::~TMonitorFeed() {
  mDriver.removeTap(this);
}

void TMonitorFeed::setActive(bool on) {
  if (on == mActive) return;
  mActive = on;
  if (on) {
    mDriver.addTap(this);
    mTimer.start();
  } else {
    mDriver.removeTap(this);
    mTimer.stop();
    flush();
  }
}

void TMonitorFeed::frame(const CanMsg& msg, bool transmitted, time_point when) {
  // Only what one batch can show is kept: older frames would scroll out unseen anyway.
  std::lock_guard lock(mMutex);
  if (mQueue.size() >= size_t(cMaxBatch)) {
    mQueue.pop_front();
    ++mLeftOut;
  }
  mQueue.push_back({msg, transmitted, when});
}

void TMonitorFeed::flush() {
  std::deque<Entry> entries;
  qint64 leftOut = 0;
  {
    std::lock_guard lock(mMutex);
    entries.swap(mQueue);
    std::swap(leftOut, mLeftOut);
  }
  if (entries.empty() && leftOut == 0) return;
  QString text;
  if (leftOut > 0) text += ResourceHandler.getResourceString(2169).arg(leftOut);
  for (const Entry& e : entries) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += CanFrameDecoder::MonitorLine(e.msg, e.transmitted, e.when);
  }
  append(text);
}

void TMonitorFeed::appendLine(const QString& pLine) {
  QMetaObject::invokeMethod(this, [this, pLine] { append(pLine); });
}

void TMonitorFeed::append(const QString& pText) {
  QScrollBar* bar = mPane.verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum() - 2;
  // A cursor of its own: the pane's cursor stays where the user put it, and the view is not moved to it.
  QTextCursor cursor(mPane.document());
  cursor.movePosition(QTextCursor::End);
  // One insertion per batch; plain lines in the default format, whatever the last line looked like.
  if (!mPane.document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertText(pText, QTextCharFormat());
  if (atEnd) bar->setValue(bar->maximum());
}
