#include "TMonitorFeed.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "can/CanFrameDecoder.h"
#include "can/PcanDriver.h"
#include "can/tBusExchange.h"
#include "common/TResourceHandler.h"

TMonitorFeed::TMonitorFeed(QTextEdit& pane, PcanDriver& driver, QObject* parent)
    : QObject(parent), mPane(pane), mDriver(driver) {
  mPane.document()->setMaximumBlockCount(cMaxLines);
  mTimer.setInterval(cBatchPeriodMs);
  connect(&mTimer, &QTimer::timeout, this, [this] {
    readIdleBus();
    flush();
  });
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
  if (mQueue.size() >= size_t(cMaxBatch)) {
    mQueue.pop_front();
    ++mLeftOut;
  }
  mQueue.push_back({msg, transmitted, when});
}

void TMonitorFeed::readIdleBus() {
  // Only between exchanges: an exchange (or an operation holding the bus) reads its own answers, and
  // its frames reach the pane through the tap anyway. The reads pass the tap like any other. The bus is
  // not taken for them: a Qt channel lets the window's timers run inside a read, and a measurement tick
  // that comes due there must still get its exchange, not skip its turn.
  if (mReading || !mActive || !mDriver.isLoaded() || mDriver.inCall() || tBusExchange::Busy()) return;
  mReading = true;
  CanMsg msg;
  for (int n = 0; n < cMaxIdleReads && !tBusExchange::Busy(); ++n) {
    if (mDriver.Read(msg) != CAN_ERR_OK) break;
  }
  mReading = false;
}

void TMonitorFeed::flush() {
  if (mQueue.empty() && mLeftOut == 0) return;
  QString text;
  if (mLeftOut > 0) text += ResourceHandler.getResourceString(2169).arg(mLeftOut);
  for (const Entry& e : mQueue) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += CanFrameDecoder::MonitorLine(e.msg, e.transmitted, e.when);
  }
  mQueue.clear();
  mLeftOut = 0;

  QScrollBar* bar = mPane.verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum() - 2;
  QTextCursor cursor(mPane.document());
  cursor.movePosition(QTextCursor::End);
  // One insertion per batch; plain lines in the default format, whatever the last line looked like.
  if (!mPane.document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertText(text, QTextCharFormat());
  if (atEnd) bar->setValue(bar->maximum());
}
