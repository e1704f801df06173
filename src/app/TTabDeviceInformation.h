#pragma once

#include <QWidget>

#include "ui_TabDeviceInformation.h"

class IPrompter;
class QTimer;
class tCANopenDMU;

// The page tabDeviceInformation of the main window's page control: the device information and the
// pressure display with its single and cyclic reading. Its controls are public, as the main window's
// handlers work on them too (the cyclic check box is switched off on every tab and state change).
class TTabDeviceInformation : public QWidget {
  Q_OBJECT
 public:
  explicit TTabDeviceInformation(QWidget* parent = nullptr);

  // The device object read from, the prompter of the messages and the window's cyclic timer.
  void Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, QTimer& pTimerCyclicPressureValue);

  void btnReadPressureValueClick();
  void ComboBoxUnitPressureValueChange();
  // One cyclic reading; a tick that finds the bus busy with another exchange skips its turn silently.
  void TimerCyclicPressureValueTimer();

  // The display text of a pressure in bar with the selected unit and its display digits.
  QString PressureText(double pBar) const;

  Ui::TabDeviceInformation ui;

 private:
  // Reads the pressure; on success stores and shows it, on failure shows "- - - -" and returns the
  // message to show (empty on success).
  QString ReadAndShow();

  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
  QTimer* mTimer = nullptr;
};
