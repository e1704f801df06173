#pragma once

#include <QDialog>

#include "ui_TCalibrationForm.h"

class tCANopenDMU;
class IPrompter;

// The customer's two-point input scaling: point 1 near the range start, point 2 near the range end,
// then store (with the calibration dates and a reset) or cancel (a reset discards the points).
class TCalibrationForm : public QDialog {
  Q_OBJECT
 public:
  enum tComponentState { csWaitForMBA, csWaitForMBE, csCalibrationFinished };

  TCalibrationForm(IPrompter& pPrompter, QWidget* parent = nullptr);

  // Remembers the device, shows the calibration-cycle panel for the TX-A family and the M-7* only,
  // and shows the dialog modally.
  void Calibration(tCANopenDMU& pDMU);
  // What Calibration does before it shows the dialog (tests drive the dialog without exec).
  void Prepare(tCANopenDMU& pDMU);

  void SetComponentState(tComponentState pState);
  tComponentState State() const { return mActualState; }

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
  void FirstActivation();

  IPrompter& mPrompter;
  tCANopenDMU* mDMU = nullptr;
  tComponentState mActualState = csWaitForMBA;
  bool mActivated = false;
  bool mDone = false;
};
