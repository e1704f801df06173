#pragma once

#include <QDialog>
#include <memory>

#include "dialogs/QuietWhenCancelledPrompter.h"
#include "ui_TFormSlaveSuchen.h"

class IPrompter;
class QMenu;
class QAction;
class tCANopenDMU;
class tCancelToken;
class tJobRunner;

// The device search: scans a range of node IDs for transmitters, lists what answered and returns the
// node the user picks. The scan runs as a job; rows and progress come back as it finds them, and
// closing the dialog stops the scan and waits for it.
class TFormSlaveSuchen : public QDialog {
  Q_OBJECT
 public:
  enum TComponentState { csOrigin = 0, csSearch = 1, csCancel = 2, csIdle = 3, csClose = 4 };

  TFormSlaveSuchen(IPrompter& prompter, tJobRunner& jobs, QWidget* parent = nullptr);

  // Shows the dialog modally with pDMU lent to its scan jobs; returns the chosen node or 0. The scan
  // connects to every node it finds, so that afterwards pDMU points at no device.
  uint8_t SearchDevice(tCANopenDMU& pDMU);
  // The bit rate the adapter runs at, as the main window shows it; named when no node answered.
  void SetBitrateText(const QString& pBitrate) { mBitrate = pBitrate; }
  // What the last search found, as the dialog says it.
  QString ResultText() const;

  void SetState(TComponentState s);
  TComponentState State() const { return mState; }

  void SpeedButtonStartSearchClick();
  void SpeedButtonConnectClick();
  void SpeedButtonExitClick();
  void StringGridDblClick();
  // Places CopyText on the clipboard and says beside the buttons how many devices it copied, or why
  // it copied nothing.
  void PopupMenuKopierenClick();
  // The tab-separated lines that Copy places on the clipboard.
  QString CopyText() const;
  // The devices listed.
  int DeviceCount() const;

  Ui::TFormSlaveSuchen ui;
  QMenu* PopupMenu = nullptr;
  QAction* PopupMenuKopieren = nullptr;

 public slots:
  // Escape: like the close box, no node; a running scan is cancelled and the dialog closes once it has
  // stopped, so that it does not go on behind a hidden dialog.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString Cell(int row, int column) const;
  void SetRow(int row, const QStringList& cells);

  // Closes (accept or reject) now, or once the running scan has stopped.
  void Finish(bool accepted);
  void ShowResult(int pFound, int pFirst, int pLast, bool pStopped);

  IPrompter& mPrompter;
  tJobRunner& mJobs;
  std::shared_ptr<tCancelToken> mScan;  // the running scan's token
  int mPendingClose = -1;               // QDialog result to close with once the scan has stopped
  tCANopenDMU* mDMU = nullptr;
  TComponentState mState = csOrigin;
  uint8_t mChosen = 0;
  QString mBitrate;
  // The scan's boxes: a search the user stopped reports no "cancelled" failures.
  QuietWhenCancelledPrompter mScanPrompter{mPrompter};
};
