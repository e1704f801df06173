#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <mutex>

#include "can/ICanFrameTap.h"

class QPushButton;
class QShortcut;
class QStatusBar;
class QWidget;
class PcanDriver;
class tJobRunner;

// Lets the user follow and stop a long job of the window. While a job started by the user runs longer
// than a moment, the status bar says what it does and which object it exchanges now ("Connecting to node
// 1: reading 0x1018.01…", taken from the SDO requests the program sends), and a Cancel button stands in
// the status bar; the button and Escape cancel every job of the runner. A cancelled job is said as
// cancelled, not as an error.
class TJobProgress : public QObject, public ICanFrameTap {
  Q_OBJECT
 public:
  // The delay before a job counts as long: shorter jobs show neither text nor button.
  static constexpr int kShowAfterMs = 300;
  static constexpr int kUpdateMs = 150;

  TJobProgress(QStatusBar& pStatusBar, tJobRunner& pJobs, PcanDriver& pDriver, QWidget& pWindow);
  ~TJobProgress() override;

  // What the next job started by the user does ("Connecting to node 1"); without it the node is named.
  void Begin(const QString& pWhat);
  // Cancels what runs (the button and Escape).
  void Cancel();

  QPushButton* CancelButton() const { return mButton; }
  // The progress text shown last (empty when no job is followed).
  QString Text() const { return mShown; }

  void frame(const CanMsg& msg, bool transmitted, time_point when) override;

 private:
  struct Request {
    uint8_t node = 0;
    uint16_t index = 0;
    uint8_t sub = 0;
    bool write = false;
    bool seen = false;
  };

  void BusyChanged(bool pBusy);
  void Update();
  QString Compose(const Request& pRequest) const;
  // The status bar shows the progress text this class put there (whole or shortened).
  bool Ours() const;

  QStatusBar& mStatusBar;
  tJobRunner& mJobs;
  PcanDriver& mDriver;
  QPushButton* mButton = nullptr;
  QShortcut* mEscape = nullptr;
  QTimer mTimer;
  QString mWhat;   // what the running job does, as Begin said
  QString mShown;  // the text this class put into the status bar
  bool mFollowing = false;
  bool mCancelled = false;
  int mTicks = 0;
  std::mutex mMutex;  // mLast: the bus thread writes it
  Request mLast;
};
