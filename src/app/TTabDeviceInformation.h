#pragma once

#include <QWidget>
#include <functional>

#include "ui_TabDeviceInformation.h"

class IPrompter;
class QTimer;
class tCANopenDMU;
class tJobRunner;

// The page tabDeviceInformation of the main window's page control: the pressure display with its single
// and cyclic reading, and below it the device information. The reading is the page's largest element:
// its digits grow with the page (kMinDigitHeight pixels high at least), its unit stands beside it and
// the time of the reading below it. Its controls are public, as the main window's handlers work on them
// too (the cyclic check box is switched off on every tab and state change).
class TTabDeviceInformation : public QWidget {
  Q_OBJECT
 public:
  // The least height of the digits in pixels: readable from two metres.
  static constexpr int kMinDigitHeight = 48;

  explicit TTabDeviceInformation(QWidget* parent = nullptr);

  // The device object read from, the prompter of the messages, the window's jobs and its cyclic timer.
  void Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QTimer& pTimerCyclicPressureValue);

  void btnReadPressureValueClick();
  void ComboBoxUnitPressureValueChange();
  // One cyclic reading: queued behind a running job (once at most), never skipped.
  void TimerCyclicPressureValueTimer();

  // The display text of a pressure in bar with the selected unit and its display digits.
  QString PressureText(double pBar) const;
  // Empties the display: "- - - -", no unit, no time (a failed reading, another unit, a state change).
  void ShowNoValue();

  Ui::TabDeviceInformation ui;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads the pressure in a job; on success stores and shows it, on failure shows "- - - -"; then calls
  // pAfter on the GUI thread with the message to show (empty on success or when the job was cancelled).
  void ReadAndShow(const std::function<void(const QString&)>& pAfter);
  // Shows a reading with its unit and the time it was taken.
  void ShowReading(double pBar);
  // The name of the unit PressureText shows.
  QString UnitText() const;
  // Sizes the digits to the display: as large as its height allows, narrowed only for a long text.
  void FitReadingFont();

  tCANopenDMU* mDMU = nullptr;
  tJobRunner* mJobs = nullptr;
  IPrompter* mPrompter = nullptr;
  QTimer* mTimer = nullptr;
};
