#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/GuiJob.h"
#include "dialogs/QuietWhenCancelledPrompter.h"
#include "ui_TCalibrationForm.h"

class tCANopenDMU;
class IPrompter;
class tCancelToken;
class tJobRunner;
class QLabel;
class QTimer;

// The customer's two-point input scaling: point 1 near the range start, point 2 near the range end,
// then store (with the calibration dates and a reset) or cancel (a reset discards the points).
// Each point, the store and the reset of a cancel run as jobs of the runner. Cancel stops a running job
// through its token and then resets the transmitter in a job of its own; the dialog closes after it.
class TCalibrationForm : public QDialog {
  Q_OBJECT
 public:
  enum tComponentState { csWaitForMBA, csWaitForMBE, csCalibrationFinished };

  TCalibrationForm(IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent = nullptr);

  // Remembers the device, shows the calibration-cycle panel for the TX-A family and the M-7* only,
  // and shows the dialog modally.
  void Calibration(tCANopenDMU& pDMU);
  // What Calibration does before it shows the dialog (tests drive the dialog without exec).
  void Prepare(tCANopenDMU& pDMU);

  void SetComponentState(tComponentState pState);
  tComponentState State() const { return mActualState; }
  // A job of the dialog runs or waits.
  bool JobRunning() const { return mPendingJobs > 0; }
  // The live reading's line ("Reading now: ..."), refreshed while no job runs.
  QString LiveReadingText() const;
  // Reads the pressure for the live line now (in a job), unless a job runs.
  void RefreshReading();

  // Handlers.
  void btnConfirmClick();
  void btnCancelClick();
  void edReferenzValueChange();
  void ComboBoxUnitChange();
  void SpinEditCaliCycleChange();

  Ui::TCalibrationForm ui;

 protected:
  void showEvent(QShowEvent* event) override;
  // The close box and Escape cancel like the cancel button: the transmitter is reset.
  void reject() override;

 private:
  void InitStrings();
  // The edit's value in the selected unit; false when it is not a number.
  bool ReferenceValue(double& pValue) const;
  // Shows a range limit in the selected unit, with its display digits.
  void ShowLimit(double pBar);
  // Asks before a point is sent with a reference far from the limit the step wants applied.
  bool ReferenceAccepted(double pValue, uint8_t pUnit, double pSuggestedBar);
  void FirstActivation();
  // Sends a point in a job; on success the dialog enters pNext.
  void SendPoint(std::function<bool()> pSend, tComponentState pNext);
  // In a job: reads the pressure (bar), shows it on the live line; false when the read failed.
  bool ReadPressure(double& pBar);
  void ShowReading(std::optional<double> pBar);
  // Posts pWork as the dialog's job; pDone runs on the GUI thread afterwards.
  void RunJob(std::function<void()> pWork, std::function<void(tJobEnd)> pDone);

  IPrompter& mPrompter;
  // The prompter of the jobs: a cancelled job shows nothing more.
  QuietWhenCancelledPrompter mJobPrompter;
  tJobRunner& mJobs;
  tCANopenDMU* mDMU = nullptr;
  tComponentState mActualState = csWaitForMBA;
  std::shared_ptr<tCancelToken> mRunning;  // the token of the running point or store
  int mPendingJobs = 0;
  bool mActivated = false;
  bool mDone = false;     // stored or cancelled: nothing more is sent
  bool mClosing = false;  // the reset of a cancel has run: the dialog closes
  QLabel* mLive = nullptr;
  QTimer* mLiveTimer = nullptr;
  std::optional<double> mReading1Bar;  // the reading when point 1 was sent
};
