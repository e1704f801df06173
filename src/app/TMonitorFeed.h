#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <mutex>

#include "can/ICanFrameTap.h"

class QTextEdit;
class PcanDriver;

// Shows the frames that pass the driver in the monitor pane, decoded, beside the lines others write
// there. The bus thread reads the bus all the time and hands every frame to this tap, which only queues
// it (a bounded queue: on a busy bus the oldest unshown ones are left out and counted); a timer on the
// GUI thread decodes and appends them in batches, and the pane keeps a bounded number of lines, so that
// a bus at full load never slows the window. The pane follows the newest line unless the user scrolled
// up to read older ones.
class TMonitorFeed : public QObject, public ICanFrameTap {
  Q_OBJECT
 public:
  static constexpr int cMaxLines = 2000;  // lines the pane keeps
  static constexpr int cMaxBatch = 400;   // frames shown per batch at most
  static constexpr int cBatchPeriodMs = 100;

  TMonitorFeed(QTextEdit& pane, PcanDriver& driver, QObject* parent = nullptr);
  ~TMonitorFeed() override;

  // Starts or stops following the bus; stopping shows what is still queued.
  void setActive(bool on);
  bool active() const { return mActive; }
  // Appends the queued frames now (the timer calls this).
  void flush();
  // Appends a line of the program's own (a failure of a job, say); any thread.
  void appendLine(const QString& pLine);

  void frame(const CanMsg& msg, bool transmitted, time_point when) override;

 private:
  struct Entry {
    CanMsg msg;
    bool transmitted;
    time_point when;
  };

  // Appends text as new lines at the end; the pane keeps following the end if it showed it.
  void append(const QString& pText);

  QTextEdit& mPane;
  PcanDriver& mDriver;
  QTimer mTimer;
  std::mutex mMutex;  // guards the queue: the bus thread fills it
  std::deque<Entry> mQueue;
  qint64 mLeftOut = 0;
  bool mActive = false;
};
