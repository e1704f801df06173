#pragma once

#include <QWidget>
#include <functional>

#include "ui_TabDeviceInformation.h"

class IPrompter;
class QTimer;
class tCANopenDMU;
class tJobRunner;

// The page tabDeviceInformation of the main window's page control: the device information and the
// pressure display with its single and cyclic reading. Its controls are public, as the main window's
// handlers work on them too (the cyclic check box is switched off on every tab and state change).
class TTabDeviceInformation : public QWidget {
  Q_OBJECT
 public:
  explicit TTabDeviceInformation(QWidget* parent = nullptr);

  // The device object read from, the prompter of the messages, the window's jobs and its cyclic timer.
  void Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QTimer& pTimerCyclicPressureValue);

  void btnReadPressureValueClick();
  void ComboBoxUnitPressureValueChange();
  // One cyclic reading: queued behind a running job (once at most), never skipped.
  void TimerCyclicPressureValueTimer();

  // The display text of a pressure in bar with the selected unit and its display digits.
  QString PressureText(double pBar) const;

  Ui::TabDeviceInformation ui;

 private:
  // Reads the pressure in a job; on success stores and shows it, on failure shows "- - - -"; then calls
  // pAfter on the GUI thread with the message to show (empty on success or when the job was cancelled).
  void ReadAndShow(const std::function<void(const QString&)>& pAfter);

  tCANopenDMU* mDMU = nullptr;
  tJobRunner* mJobs = nullptr;
  IPrompter* mPrompter = nullptr;
  QTimer* mTimer = nullptr;
};
