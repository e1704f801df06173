#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "calibration/FactoryCalibration.h"
#include "ui_TFactoryCalibrationForm.h"

class tCANopenDMU;
class IPrompter;

// The factory calibration dialog of the service tab: type plate, the three measuring steps, finishing
// with the customer-adjustment reset and the calibration dates, cancel with write-back, and the restore
// of an earlier run from the transmitter's record file. The procedure itself is tFactoryCalibration.
class TFactoryCalibrationForm : public QDialog {
  Q_OBJECT
 public:
  TFactoryCalibrationForm(IPrompter& pPrompter, const QString& pDataPath, QWidget* parent = nullptr);
  ~TFactoryCalibrationForm() override;

  // Opens the record file, fills the type plate and shows the dialog modally; a failed opening shows its
  // message and no dialog.
  void Calibration(tCANopenDMU& pDMU);
  // What Calibration does before it shows the dialog; false when the dialog is not to be shown.
  bool Prepare(tCANopenDMU& pDMU);

  void SetComponentState(tFactoryCalibration::tComponentState pState);
  tFactoryCalibration* Procedure() { return mProcedure.get(); }

  // Handlers.
  void btnConfirmClick();
  void btnCancelClick();
  void ButtonRestoreClick();
  void SpinEditCaliCycleChange();
  void DateTimePickerCaliDateExit();

  Ui::TFactoryCalibrationForm ui;

 protected:
  // The close box and Escape cancel like the cancel button.
  void reject() override;

 private:
  void InitStrings();
  void ShowHints(tFactoryCalibration::tComponentState pState);
  void ShowLimit(double pBar);
  QDate CycleDate() const;

  IPrompter& mPrompter;
  QString mDataPath;
  tCANopenDMU* mDMU = nullptr;
  std::unique_ptr<tFactoryCalibration> mProcedure;
  bool mClosing = false;
  bool mListing = false;  // the first restore click listed the runs
};
