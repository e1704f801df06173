#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "TLazyPage.h"
#include "can/tCANopenPEAK.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"
#include "jobs/tJobRunner.h"
#include "ui_TMainWindowForm.h"

class IPrompter;
class TTabDeviceInformation;
class TTabService;
class TTabCalibration;
class TTabDeviceSettings;
class TTabNMTStore;
class TTabEntwicklung;
class TTabBootloader;
class TabBootloaderPage;
class DevBootloaderPage;
class TBusTraceControl;
class TConfigFileMenu;
class TChannelStatus;
class TJobProgress;
class TMonitorFeed;
class DevEepromPage;
class DevEeprom2Page;
class DevSchreiberPage;
class DevODScanPage;
class DevLSSPage;
class DevDiversesPage;
class TDeferredPage;

enum tComponentState { csWaitForCANInit = 0, csWaitForNodeConnect = 1, csNodeConnected = 2 };

// The main window: adapter, node connection, the device pages and the monitor pane. It drives the
// three states from adapter closed to adapter open to node connected; the state decides which
// controls, pages and menu entries can be used. Its device work runs as jobs (jobs()): while one the
// user started runs, what would start another one elsewhere is disabled.
class TMainWindowForm : public QMainWindow {
  Q_OBJECT
 public:
  // channelOverride: the CAN channel given on the command line for this run (empty: the setting).
  TMainWindowForm(IPrompter& prompter, const QString& channelOverride = {}, QWidget* parent = nullptr);
  ~TMainWindowForm() override;

  void SetComponentState(int pState);
  void InitStrings();
  // The development and firmware pages' designed captions in the window's language.
  void LocalisePages();
  // The channel CAN Init opens: the command line's, else [PCAN_Settings] Channel.
  QString CurrentChannel() const;
  // Brings the window back when a second start asks for it.
  void RestoreFromOtherStart();
  // Shows the window centred on the screen, maximised in expert mode.
  void ShowStartWindow();

  // Handlers.
  void btnCAN_InitClick();
  void btnCAN_CloseClick();
  void btnNodeConnectClick();
  void btnNodeDisconnectClick();
  void cbBaudrateChange();
  void SpinEditNodeIDChange();
  void MainMenuFileSearchClick();
  void MainMenuFileTerminateClick();
  void ExitSpeedButtonClick();
  void MainMenuViewMonitorClick();
  void MainMenuExtrasSimulationClick();
  void MainMenuExtrasSettingsClick();
  void MainMenuAboutClick();
  void MainMenuHilfeDokuClick();
  void MainMenuHilfeDiagnoseClick();
  void PageControlChange();
  void CheckBoxCyclicPressureValueClick();
  // The hidden access: right button with exactly Shift, Alt and Ctrl on the Node-ID label.
  void LabelNodeIDMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

  Ui::TMainWindowForm ui;
  TTabDeviceInformation* tabDeviceInformation = nullptr;
  TTabService* tabService = nullptr;
  TTabCalibration* tabCalibration = nullptr;
  TTabDeviceSettings* tabDeviceSettings = nullptr;
  TTabNMTStore* tabNMTStore = nullptr;
  TTabEntwicklung* tabEntwicklung = nullptr;
  TTabBootloader* tabBootloader = nullptr;
  QAction* MainMenuExtrasSimulation = nullptr;
  TBusTraceControl* busTraceControl = nullptr;  // Extras "Record bus trace..."
  TConfigFileMenu* configFileMenu = nullptr;    // File "Save configuration…", "Load configuration…"
  TMonitorFeed* monitorFeed = nullptr;          // live frames in the monitor pane (expert mode)
  TChannelStatus* channelStatus = nullptr;      // the open channel and bit rate in the status bar
  TJobProgress* jobProgress = nullptr;          // what a long job does, and its Cancel (Esc)

  tCANopenPEAK mCAN;
  std::unique_ptr<tCANopenDMU> mDMU;
  // The program image of the firmware pages: all zero until a file was loaded successfully.
  tProgramMemory mProgramm_Memory;
  // The firmware and development pages are made when first shown or first reached through these.
  TLazyPage<TabBootloaderPage> firmwareUpdatePage;
  TLazyPage<DevBootloaderPage> TabSheetBootloader;
  TLazyPage<DevEepromPage> TabSheetEEPROM;
  TLazyPage<DevEeprom2Page> TabSheetEEPROM2;
  TLazyPage<DevSchreiberPage> TabSheetSchreiber;
  TLazyPage<DevODScanPage> TabSheetODScan;
  TLazyPage<DevLSSPage> TabSheetLSS;
  TLazyPage<DevDiversesPage> TabSheetDiverses;
  QTimer TimerCyclicPressureValue;
  QTimer TimerSchreiber;

  // Makes now every page that is otherwise made at its first show (for tools that walk all the window's
  // widgets, as the manual's pictures do).
  void MakeAllPages();

  IPrompter& prompter() { return mPrompter; }
  tJobRunner& jobs() { return *mJobs; }
  bool StartMaximized() const { return mStartMaximized; }
  // Gives pWidget the keyboard, at once or, while a job the user started runs (its controls are disabled
  // then), when that job has ended: the next step of a flow is under Space and Enter.
  void FocusWhenIdle(QWidget* pWidget);
  // CAN Init and then Connect to pNodeId, once the running job (if any) has ended: the next step offered
  // after the node's bit rate was changed.
  void OpenAdapterAndConnect(uint8_t pNodeId);
  bool TabVisible(QWidget* page) const;
  void SetTabVisible(QWidget* page, bool visible);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Disables the adapter and node controls, the menus that start device work and the page tabs while a
  // job the user started runs.
  void SetJobRunning(bool running);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void ReadSettingsBlock();
  void ApplyMonitor();
  void ApplyDeviceTypeRules();
  void UpdateSimulationMenu();
  // Widens the window until every visible tab fits without scroll arrows (TMainWindowFormLayout.cpp).
  void FitWindowToTabs();
  void AddPages();
  // The firmware update tab and the development page "Bootloader", which share memo and progress.
  void AddFirmwarePages();
  // The development pages "EEPROM" and "EEPROM 2", and the diagnosis file of the Help menu.
  void AddEepromPages();
  // The development page "LSS" (TMainWindowFormLSS.cpp).
  void AddLssPage();
  // The pressure display, the recorder page and the settings pages.
  void AddMeasurementPages();
  // A recording that runs without a connected node keeps the development tab reachable, its other tabs
  // disabled, until the next state change after it was switched off (TMainWindowFormMeasurement.cpp).
  void KeepRecorderReachable(bool pConnected);
  // The development page "OD Scan" (TMainWindowFormODScan.cpp).
  void AddODScanPage();
  // The development page "Diverses" (TMainWindowFormDiverses.cpp).
  void AddDiversesPage();
  // A stand-in for a development page at its place; the page (wrapped in a scroll area where it is
  // taller than the window) takes its tab when made (TMainWindowFormLazyPages.cpp).
  TDeferredPage* AddDeferredPage(const QString& pCaption, std::function<void()> pNeeded);
  static QWidget* Scrolled(QWidget* pPage);
  // The firmware update tab and the development page "Bootloader" are made together.
  TabBootloaderPage* MakeFirmwarePages();
  void ConnectHandlers();
  // Device information and the settings of the other pages after a successful connect.
  void ShowConnectedDevice();

  IPrompter& mPrompter;
  // Declared after the device objects: it goes first, so no job outlives them.
  std::unique_ptr<tJobRunner> mJobs;
  // Closing: confirmed once; the window waits for running jobs, then closes the adapter in a job.
  bool mCloseConfirmed = false;
  QPointer<QWidget> mFocusAfterJob;  // FocusWhenIdle's widget while a job runs
  uint8_t mConnectAfterInit = 0;     // OpenAdapterAndConnect's node: the next CAN Init connects to it
  bool mCloseAsked = false;          // the exit question is open or waits for the stopped job to end
  // Stops what runs and asks whether to exit; true when the window may close now. While a job still
  // stops, false: the question comes once it has ended, and a "Yes" closes the window then.
  bool AskToClose();
  bool mAdapterClosedForExit = false;
  QString mChannelOverride;
  bool mStartMaximized = false;
};
