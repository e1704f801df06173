#pragma once

#include <QWidget>

#include "ui_TabDeviceSettings.h"

class IPrompter;
class TMainWindowForm;
class tCANopenDMU;

// The page tabDeviceSettings of the main window's page control: the connected node's node ID and bit
// rate, its measurement filter and the transmission of its first transmit PDO. The main window fills
// the controls at connect and applies the per-type visibility; the handlers here write the settings.
class TTabDeviceSettings : public QWidget {
  Q_OBJECT
 public:
  explicit TTabDeviceSettings(QWidget* parent = nullptr);

  // The window whose connection bar and adapter the communication settings act on.
  void Setup(TMainWindowForm& pWindow, tCANopenDMU& pDMU, IPrompter& pPrompter);

  // Node ID and bit rate.
  void SpinEditNewNodeIDChange();
  void cbNewBitrateChange();
  void btnSaveDeviceSettingsClick();
  // Filter.
  void CheckBoxFilterTXAEinClick();
  void ComboBoxGrenzfrequenzChange();
  void ButtonSaveFilterTXAClick();
  // PDO transmission.
  void RadioButtonTansPDOClick();
  void ButtonSaveTransPDOClick();

  Ui::TabDeviceSettings ui;

 private:
  // Text 142, with the reason where the result carries one.
  void ShowProgrammingFailed(uint8_t pResult, uint32_t pCAN_ERR);

  TMainWindowForm* mWindow = nullptr;
  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
};
