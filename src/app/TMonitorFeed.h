#pragma once

#include <QObject>
#include <QTimer>
#include <deque>

#include "can/ICanFrameTap.h"

class QTextEdit;
class PcanDriver;

// Shows the frames that pass the driver in the monitor pane, decoded, beside the lines others write
// there. Frames are only queued as they pass (a bounded queue: on a busy bus the oldest unshown ones
// are left out and counted); a timer decodes and appends them in batches, and the pane keeps a
// bounded number of lines, so that a bus at full load never slows the window. While no exchange has the
// bus, the timer also reads what arrives (heartbeats, other nodes' traffic), so that the pane shows the
// live bus and not only the frames of the program's own exchanges.
class TMonitorFeed : public QObject, public ICanFrameTap {
  Q_OBJECT
 public:
  static constexpr int cMaxLines = 2000;  // lines the pane keeps
  static constexpr int cMaxBatch = 400;   // frames shown per batch at most
  static constexpr int cBatchPeriodMs = 100;
  static constexpr int cMaxIdleReads = 2000;  // frames read per tick while the bus is idle, at most

  TMonitorFeed(QTextEdit& pane, PcanDriver& driver, QObject* parent = nullptr);
  ~TMonitorFeed() override;

  // Starts or stops following the bus; stopping shows what is still queued.
  void setActive(bool on);
  bool active() const { return mActive; }
  // Appends the queued frames now (the timer calls this).
  void flush();
  // Reads the frames waiting in the adapter when no exchange has the bus (the timer calls this).
  void readIdleBus();

  void frame(const CanMsg& msg, bool transmitted, time_point when) override;

 private:
  struct Entry {
    CanMsg msg;
    bool transmitted;
    time_point when;
  };

  QTextEdit& mPane;
  PcanDriver& mDriver;
  QTimer mTimer;
  std::deque<Entry> mQueue;
  qint64 mLeftOut = 0;
  bool mActive = false;
  bool mReading = false;  // inside readIdleBus (a timer may fire again inside a read)
};
