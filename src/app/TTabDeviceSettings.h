#pragma once

#include <QWidget>
#include <memory>

#include "dialogs/QuietWhenCancelledPrompter.h"
#include "ui_TabDeviceSettings.h"

class IPrompter;
class TMainWindowForm;
class tCANopenDMU;
class tJobRunner;

// The page tabDeviceSettings of the main window's page control: the connected node's node ID and bit
// rate, its measurement filter and the transmission of its first transmit PDO. The main window fills
// the controls at connect and applies the per-type visibility; the handlers here write the settings, each
// as a job of the window's runner, with the page disabled meanwhile.
class TTabDeviceSettings : public QWidget {
  Q_OBJECT
 public:
  explicit TTabDeviceSettings(QWidget* parent = nullptr);

  // The window whose connection bar and adapter the communication settings act on, and its jobs.
  void Setup(TMainWindowForm& pWindow, tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs);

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
  // Text 142, with the reason where the result carries one (on the GUI thread right after the job).
  void ShowProgrammingFailed(uint8_t pResult, uint32_t pCAN_ERR);
  // After a new bit rate: closes the adapter in a job, then selects the new bit rate for the next start
  // and reports the new node ID.
  void CloseAdapterForBitRate(uint8_t pNodeId, uint8_t pBitrate);

  TMainWindowForm* mWindow = nullptr;
  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
  std::unique_ptr<QuietWhenCancelledPrompter> mJobPrompter;
  tJobRunner* mJobs = nullptr;
};
