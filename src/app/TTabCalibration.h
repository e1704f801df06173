#pragma once

#include <QWidget>
#include <memory>

#include "calibration/InputOffset.h"
#include "dialogs/QuietWhenCancelledPrompter.h"
#include "ui_TabCalibration.h"

class tCANopenDMU;
class IPrompter;
class tJobRunner;

// The page tabCalibration of the main window's page control: input offset and autozero, the start of
// the two-point scaling dialog and the calibration dates of the connected transmitter. Its controls are
// public, as the main window's state rules work on them. Its device work runs as jobs of the window's
// runner, with the page disabled meanwhile.
class TTabCalibration : public QWidget {
  Q_OBJECT
 public:
  explicit TTabCalibration(QWidget* parent = nullptr);

  // The device, prompter and jobs of the main window, for the page's handlers.
  void Attach(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs);

  // Handlers.
  void RadioGroupCaliMethodClick();
  void btnReadZeroOffsetClick();
  void btnWriteZeroOffsetClick();
  void btnAutoZeroClick();
  void EditBoxZeroOffsetChange();
  void btnCalibrationClick();
  void tabCalibrationShow();
  void btnReadCalibrationDateClick();
  // The dates read from the device; a null date shows as no date, with pReason as its tool tip.
  void ShowDeviceDates(const QDate& pLast, const QDate& pNext, const QString& pReason);
  // Reads the dates the device holds into the right half; pSay: a success is said in the status bar.
  void ReadCalibrationDates(bool pSay);
  void btnWriteCalibrationDateClick();

  Ui::TabCalibration ui;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void KeepMethodColumnWidth();
  void ReportOffsetOutcome(InputOffset::tOutcome pOutcome, const QString& pWhat);
  uint8_t SelectedUnit() const;

  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
  std::unique_ptr<QuietWhenCancelledPrompter> mJobPrompter;
  tJobRunner* mJobs = nullptr;
};
