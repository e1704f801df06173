#pragma once

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

#include "calibration/CalibrationLock.h"
#include "calibration/FactoryCalibration.h"
#include "dialogs/GuiJob.h"
#include "dialogs/QuietWhenCancelledPrompter.h"
#include "ui_TFactoryCalibrationForm.h"

class tCANopenDMU;
class IPrompter;
class tCancelToken;
class tJobRunner;

// The factory calibration dialog of the service tab: type plate, the three measuring steps, finishing
// with the customer-adjustment reset and the calibration dates, cancel with write-back, and the restore
// of an earlier run from the transmitter's record file. The procedure itself is tFactoryCalibration.
//
// Everything that talks to the transmitter runs as a job of the runner: the type plate, each measuring
// step (its register writes, waits and computation), the finishing, the restore and the write-back.
// Cancel stops a running job through its token (it writes nothing more) and then writes the registers
// found at the start back in a job of its own; the dialog closes only after that write-back.
class TFactoryCalibrationForm : public QDialog {
  Q_OBJECT
 public:
  TFactoryCalibrationForm(IPrompter& pPrompter, tJobRunner& pJobs, const QString& pDataPath,
                          QWidget* parent = nullptr);
  // A job of the dialog must have ended before (the dialog closes only after its jobs).
  ~TFactoryCalibrationForm() override;

  // Opens the record file and fills the type plate in a job, then shows the dialog window-modal (open());
  // a failed opening shows its message and finishes the dialog (Rejected) without showing it.
  void Calibration(tCANopenDMU& pDMU);
  // What Calibration does before it shows the dialog: posts the job, then calls pReady on the GUI thread
  // with whether the dialog is to be shown (also what Ready() says afterwards).
  void Prepare(tCANopenDMU& pDMU, std::function<void(bool)> pReady = {});
  bool Ready() const { return mReady; }
  // A job of the dialog (step, finishing, restore or write-back) runs or waits.
  bool JobRunning() const { return mPendingJobs > 0; }
  // Finish or Restore writes registers: Cancel and Escape wait until it has ended.
  bool Writing() const { return mWriting; }

  void SetComponentState(tFactoryCalibration::tComponentState pState);
  tFactoryCalibration* Procedure() { return mProcedure.get(); }

  // Handlers.
  void btnConfirmClick();
  void btnCancelClick();
  void ButtonRestoreClick();
  void SpinEditCaliCycleChange();
  void DateTimePickerCaliDateExit();
  void ComboBoxUnitChange();

  Ui::TFactoryCalibrationForm ui;

 protected:
  // The close box and Escape cancel like the cancel button.
  void reject() override;

 private:
  void InitStrings();
  // The memo's instructions of a state; they name the state's confirm button.
  void ShowHints(tFactoryCalibration::tComponentState pState);
  // "Step n of 5: what to do now" above the instructions, with the pressure to apply in the chosen unit.
  void ShowStep();
  // The text of the confirm button in a state: what a click does there.
  static int ConfirmTextId(tFactoryCalibration::tComponentState pState);
  // The registers found at the start beside the new ones (finished state).
  QStringList RegisterTable() const;
  // What runs while a job of the dialog works ("Measuring…" with a busy bar); an empty text hides it.
  void ShowRunning(const QString& pText);
  void ShowLimit(double pBar);
  QDate CycleDate() const;
  // Posts pWork as the dialog's job (with the busy cursor when pBusy); pDone runs on the GUI thread
  // afterwards. A cancel click while it runs cancels it.
  void RunJob(bool pBusy, std::function<void()> pWork, std::function<void(tJobEnd)> pDone);
  // The job ends of the dialog's jobs go through here.
  void JobEnded(bool pBusy);
  // The cancel's write-back, a job under its own token; after a failure "Close anyway" and "Write back
  // again" take the buttons' places.
  void WriteBack();
  // One calibration of a node at a time: the lock is taken when the first step or a restore begins (the
  // dialog may be open meanwhile) and held until the dialog is gone. False after saying why not.
  bool LockNode();
  // Finish and Restore: Cancel and Escape are off while they write.
  void SetWriting(bool pWriting);

  IPrompter& mPrompter;
  // The prompter of the procedure: a cancelled step shows nothing more.
  QuietWhenCancelledPrompter mJobPrompter;
  tJobRunner& mJobs;
  QString mDataPath;
  tCANopenDMU* mDMU = nullptr;
  std::unique_ptr<tFactoryCalibration> mProcedure;
  std::shared_ptr<tCancelToken> mRunning;  // the token of the dialog's running step, finishing or restore
  int mPendingJobs = 0;                    // the dialog's jobs that run or wait
  bool mReady = false;
  bool mCancelling = false;  // cancel clicked: the write-back is on its way, the dialog closes after it
  bool mClosing = false;
  bool mListing = false;          // the first restore click listed the runs
  bool mWriteBackFailed = false;  // Cancel could not write the registers back
  bool mWriting = false;          // Finish or Restore runs: not to be cancelled
  tCalibrationLock mLock;         // one calibration of the node at a time, held while the dialog is open
  int mUnit = -1;                 // the unit the reference field's number is in
};
