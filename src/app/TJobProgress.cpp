/*
 * Follows the runner's busy state and, while it is busy, listens to the frames on the bus. The bus
 * thread only stores the latest request in frame(); a timer in the window's thread copies it,
 * composes the text and shows it. The end of the job, cancelled or not, undoes everything its
 * start switched on. mMutex guards the one value both threads touch.
 */
#include "TJobProgress.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include "TStatusTextFit.h"
#include "can/PcanDriver.h"
#include "common/TResourceHandler.h"
#include "jobs/tJobRunner.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
enum : int {
  kCancelButton = 855,
  kReading = 857,
  kWriting = 858,
  kNode = 859,
  kCancelling = 860,
  kCancelled = 861,
  kWorking = 862,
};
constexpr int kCancelledMs = 8000;
}  // namespace

TJobProgress::TJobProgress(QStatusBar& pStatusBar, tJobRunner& pJobs, PcanDriver& pDriver, QWidget& pWindow)
    : QObject(&pWindow), mStatusBar(pStatusBar), mJobs(pJobs), mDriver(pDriver) {
  mButton = new QPushButton(&mStatusBar);
  mButton->setObjectName(QStringLiteral("btnCancelJob"));
  mButton->setAutoDefault(false);
  mButton->setFocusPolicy(Qt::NoFocus);  // the keyboard stays where the user works; Escape cancels
  mButton->hide();
  mStatusBar.addPermanentWidget(mButton);
  connect(mButton, &QPushButton::clicked, this, &TJobProgress::Cancel);
  mEscape = new QShortcut(QKeySequence(Qt::Key_Escape), &pWindow);
  mEscape->setContext(Qt::WindowShortcut);
  // Enabled only while a job is followed, so that Escape keeps its other uses in the window the
  // rest of the time.
  mEscape->setEnabled(false);
  connect(mEscape, &QShortcut::activated, this, &TJobProgress::Cancel);
  mTimer.setInterval(kUpdateMs);
  connect(&mTimer, &QTimer::timeout, this, &TJobProgress::Update);
  connect(&mJobs, &tJobRunner::busyChanged, this, &TJobProgress::BusyChanged);
}

TJobProgress::~TJobProgress() {
  // The driver was given a plain pointer to this object, so it must be taken back before the mutex
  // and the request that frame() uses are gone.
  mDriver.removeTap(this);
}

void TJobProgress::Begin(const QString& pWhat) {
  // Kept until the job ends; the start of a job does not clear it, so the text can be set before
  // the job is posted.
  mWhat = pWhat;
}

void TJobProgress::frame(const CanMsg& msg, bool transmitted, time_point) {
  // The program's own SDO requests: an upload or a download initiated to 0x600 + node.
  if (!transmitted || msg.Len < 4 || msg.Id < 0x601 || msg.Id > 0x67F) return;
  // The upper three bits hold the command: 0x2F masks to 0x20, a write. Frames that continue a
  // segmented transfer carry no object address and are passed over, so the object named last
  // stays.
  const uint8_t command = msg.Data[0] & 0xE0;
  if (command != 0x40 && command != 0x20) return;
  std::lock_guard lock(mMutex);
  // The index comes low byte first: identifier 0x601 with data 40 18 10 01 gives node 1, index
  // 0x1018, subindex 1, reading. The length test above covers the bytes read here.
  mLast = {uint8_t(msg.Id - 0x600), uint16_t(msg.Data[1] | (msg.Data[2] << 8)), msg.Data[3], command == 0x20,
           true};
}

void TJobProgress::BusyChanged(bool pBusy) {
  if (pBusy) {
    if (mFollowing) return;
    mFollowing = true;
    mCancelled = false;
    mTicks = 0;
    {
      std::lock_guard lock(mMutex);
      // Emptied before the tap is added, so that the new job never shows the last object of the
      // previous one.
      mLast = Request();
    }
    mDriver.addTap(this);
    mEscape->setEnabled(true);
    mTimer.start();
    return;
  }
  if (!mFollowing) return;
  mFollowing = false;
  mTimer.stop();
  mDriver.removeTap(this);
  mEscape->setEnabled(false);
  mButton->hide();
  mWhat.clear();
  // The progress goes; a message the job's completion put there stays.
  const bool ours = Ours();
  // Cleared only after Ours() has compared it with the status bar, since an empty text never
  // counts as ours.
  mShown.clear();
  if (mCancelled)
    mStatusBar.showMessage(T(kCancelled), kCancelledMs);
  else if (ours)
    mStatusBar.clearMessage();
}

bool TJobProgress::Ours() const {
  // A shortened message has its whole text in the tool tip.
  return !mShown.isEmpty() && (mStatusBar.currentMessage() == mShown || mStatusBar.toolTip() == mShown);
}

void TJobProgress::Cancel() {
  if (!mFollowing || mCancelled) return;
  // From here on Update() leaves the text alone, and BusyChanged() knows to report a cancelled job
  // when the runner falls idle.
  mCancelled = true;
  mJobs.cancelAll();
  mButton->setEnabled(false);
  mShown = T(kCancelling);
  mStatusBar.showMessage(mShown);
}

QString TJobProgress::Compose(const Request& pRequest) const {
  const QString what = !mWhat.isEmpty() ? mWhat : pRequest.seen ? T(kNode).arg(pRequest.node) : T(kWorking);
  if (!pRequest.seen) return what + QStringLiteral(" …");
  // toUpper() also turns the prefix into "0X", which the last step puts back: index 0x100a,
  // subindex 1, becomes "0x100A.01".
  const QString object = QStringLiteral("0x%1.%2")
                             .arg(pRequest.index, 4, 16, QLatin1Char('0'))
                             .arg(pRequest.sub, 2, 16, QLatin1Char('0'))
                             .toUpper()
                             .replace(QStringLiteral("0X"), QStringLiteral("0x"));
  return T(pRequest.write ? kWriting : kReading).arg(what, object);
}

void TJobProgress::Update() {
  if (!mFollowing || mCancelled) return;
  // The first tick counts 150 ms and returns; the second reaches 300 ms and shows the progress.
  if (++mTicks * kUpdateMs < kShowAfterMs) return;
  if (mButton->isHidden()) {
    mButton->setText(T(kCancelButton));
    mButton->setEnabled(true);
    mButton->show();
  }
  Request last;
  {
    // Only the copy is made under the lock, so the bus thread never waits for the status bar.
    std::lock_guard lock(mMutex);
    last = mLast;
  }
  const QString text = Compose(last);
  // An unchanged text is still written again when another message has taken its place.
  if (text == mShown && Ours()) return;
  mShown = text;
  // Progress changes many times a second: shortened, it is not written to the monitor.
  mStatusBar.setProperty(TStatusTextFit::kTransient, true);
  mStatusBar.showMessage(mShown);
  mStatusBar.setProperty(TStatusTextFit::kTransient, false);
}
