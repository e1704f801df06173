#include "TMainWindowForm.h"

#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <utility>

#include "DevDiversesPage.h"
#include "TBusTraceControl.h"
#include "TChannelStatus.h"
#include "TConfigFileMenu.h"
#include "TJobProgress.h"
#include "TMainSettings.h"
#include "TMonitorFeed.h"
#include "TStatusTextFit.h"
#include "TTabBootloader.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "TTabEntwicklung.h"
#include "TTabNMTStore.h"
#include "TTabService.h"
#include "TabBootloaderPage.h"
#include "can/BitTiming.h"
#include "can/ChannelHint.h"
#include "can/PcanDriver.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tInstallLayout.h"
#include "common/tPathes.h"
#include "device/DMUTypes.h"
#include "dialogs/TFormAbout.h"
#include "dialogs/TFormSettings.h"
#include "dialogs/TFormSimulation.h"
#include "ui_TabBootloaderPage.h"

// The window's pictures live in a static library: their resource must be registered by hand.
static void initAppResource() {
  Q_INIT_RESOURCE(app);
}

namespace {
constexpr int kWidth = 730;
constexpr int kHeight = 500;
}  // namespace

TMainWindowForm::TMainWindowForm(IPrompter& prompter, const QString& channelOverride, QWidget* parent)
    : QMainWindow(parent),
      mPrompter(prompter),
      mJobs(std::make_unique<tJobRunner>()),
      mChannelOverride(channelOverride) {
  initAppResource();
  mJobs->setErrorHandler([this](const QString& text) { mPrompter.error(text); });
  connect(mJobs.get(), &tJobRunner::busyChanged, this, &TMainWindowForm::SetJobRunning);
  ui.setupUi(this);
  AddPages();
  TimerCyclicPressureValue.setObjectName(QStringLiteral("TimerCyclicPressureValue"));
  TimerCyclicPressureValue.setInterval(500);
  TimerSchreiber.setObjectName(QStringLiteral("TimerSchreiber"));
  ConnectHandlers();
  FormCreate();
  mDMU->BindToThread(mJobs->workerThread());  // the device object belongs to the running job
  configFileMenu = new TConfigFileMenu(
      *ui.MainMenuFile, ui.MainMenuFileTerminate, *mDMU, mPrompter, *mJobs, [this] { return mDMU->mBitrate; },
      this);
}

TMainWindowForm::~TMainWindowForm() {
  TimerCyclicPressureValue.stop();
  TimerSchreiber.stop();
  mJobs.reset();  // cancels and waits for a job that still runs
}

void TMainWindowForm::SetJobRunning(bool running) {
  for (QWidget* w : {static_cast<QWidget*>(ui.sbLeft), static_cast<QWidget*>(ui.PanelNode),
                     static_cast<QWidget*>(ui.PageControl->tabBar()),
                     static_cast<QWidget*>(tabEntwicklung->ui.PageControlEntwicklung->tabBar())})
    w->setEnabled(!running);
  ui.MainMenuExtrasSettings->setEnabled(!running);
  ui.MainMenuHilfeDiagnose->setEnabled(!running && ui.btnNodeDisconnect->isEnabled());
  const bool searchable = !running && ui.btnNodeConnect->isEnabled();
  ui.MainMenuFileSearch->setEnabled(searchable);
  ui.SpeedButtonSearch->setEnabled(searchable);
  if (!running && mFocusAfterJob) {
    mFocusAfterJob->setFocus(Qt::OtherFocusReason);
    mFocusAfterJob = nullptr;
  }
}

void TMainWindowForm::OpenAdapterAndConnect(uint8_t pNodeId) {
  auto start = [this, pNodeId] {
    mConnectAfterInit = pNodeId;
    btnCAN_InitClick();
  };
  if (mJobs->busy())
    connect(mJobs.get(), &tJobRunner::idle, this, start, Qt::SingleShotConnection);
  else
    start();
}

void TMainWindowForm::FocusWhenIdle(QWidget* pWidget) {
  if (mJobs->busy()) {
    mFocusAfterJob = pWidget;
    return;
  }
  mFocusAfterJob = nullptr;
  pWidget->setFocus(Qt::OtherFocusReason);
}

void TMainWindowForm::AddPages() {
  tabDeviceInformation = new TTabDeviceInformation;
  tabService = new TTabService;
  tabCalibration = new TTabCalibration;
  tabDeviceSettings = new TTabDeviceSettings;
  tabNMTStore = new TTabNMTStore;
  tabEntwicklung = new TTabEntwicklung;
  tabBootloader = new TTabBootloader;
  for (QWidget* page : {static_cast<QWidget*>(tabDeviceInformation), static_cast<QWidget*>(tabService),
                        static_cast<QWidget*>(tabCalibration), static_cast<QWidget*>(tabDeviceSettings),
                        static_cast<QWidget*>(tabNMTStore), static_cast<QWidget*>(tabEntwicklung),
                        static_cast<QWidget*>(tabBootloader)})
    ui.PageControl->addTab(page, QLatin1Char('@') + page->objectName());

  // The simulation window belongs to the simulated channel, not to expert mode: it sits in the Extras
  // menu and shows only while the channel is sim.
  MainMenuExtrasSimulation = new QAction(this);
  MainMenuExtrasSimulation->setObjectName(QStringLiteral("MainMenuExtrasSimulation"));
  ui.MainMenuExtras->addAction(MainMenuExtrasSimulation);
  busTraceControl = new TBusTraceControl(
      *ui.MainMenuExtras, *ui.MainStatusBar, mPrompter, [this] { return CurrentChannel(); }, this);
  monitorFeed = new TMonitorFeed(*ui.reMonitor, PcanDriver::process(), this);
  channelStatus = new TChannelStatus(*ui.MainStatusBar, this);
  new TStatusTextFit(
      *ui.MainStatusBar, [this](const QString& text) { monitorFeed->appendLine(text); }, this);
  jobProgress = new TJobProgress(*ui.MainStatusBar, *mJobs, PcanDriver::process(), *this);

  // The tool bar's pictures come from the icon theme, whose lookup costs a good part of the start: they
  // follow right after the window stands. Meanwhile a blank picture keeps the buttons at their size.
  ui.MainToolBar->setIconSize(QSize(20, 20));
  QPixmap blank(20, 20);
  blank.fill(Qt::transparent);
  for (QAction* a : {ui.ExitSpeedButton, ui.SpeedButtonSearch, ui.sbtnMonitor}) a->setIcon(QIcon(blank));
  QTimer::singleShot(0, this, [this] {
    QStyle* s = style();
    ui.ExitSpeedButton->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    ui.SpeedButtonSearch->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    ui.sbtnMonitor->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
  });
  // With the right column hidden the left one stays at the left edge.
  ui.pnTop->layout()->setAlignment(ui.sbLeft, Qt::AlignLeft);
  // The node panel stays at the top of the right column, with or without the pages below it.
  ui.sbRight->layout()->setAlignment(ui.PanelNode, Qt::AlignTop);
}

void TMainWindowForm::ConnectHandlers() {
  connect(ui.btnCAN_Init, &QPushButton::clicked, this, &TMainWindowForm::btnCAN_InitClick);
  connect(ui.btnCAN_Close, &QPushButton::clicked, this, &TMainWindowForm::btnCAN_CloseClick);
  connect(ui.btnNodeConnect, &QPushButton::clicked, this, &TMainWindowForm::btnNodeConnectClick);
  connect(ui.btnNodeDisconnect, &QPushButton::clicked, this, &TMainWindowForm::btnNodeDisconnectClick);
  connect(ui.cbBaudrate, &QComboBox::activated, this, &TMainWindowForm::cbBaudrateChange);
  connect(ui.SpinEditNodeID, &QSpinBox::valueChanged, this, &TMainWindowForm::SpinEditNodeIDChange);
  connect(ui.MainMenuFileSearch, &QAction::triggered, this, &TMainWindowForm::MainMenuFileSearchClick);
  connect(ui.SpeedButtonSearch, &QAction::triggered, this, &TMainWindowForm::MainMenuFileSearchClick);
  connect(ui.MainMenuFileTerminate, &QAction::triggered, this, &TMainWindowForm::MainMenuFileTerminateClick);
  connect(ui.ExitSpeedButton, &QAction::triggered, this, &TMainWindowForm::ExitSpeedButtonClick);
  // Both check items already changed their mark when triggered; the other one follows.
  connect(ui.MainMenuViewMonitor, &QAction::triggered, this, [this] { ApplyMonitor(); });
  connect(ui.sbtnMonitor, &QAction::triggered, this, [this](bool on) {
    ui.MainMenuViewMonitor->setChecked(on);
    ApplyMonitor();
  });
  connect(MainMenuExtrasSimulation, &QAction::triggered, this,
          &TMainWindowForm::MainMenuExtrasSimulationClick);
  connect(ui.MainMenuExtrasSettings, &QAction::triggered, this,
          &TMainWindowForm::MainMenuExtrasSettingsClick);
  connect(ui.MainMenuAbout, &QAction::triggered, this, &TMainWindowForm::MainMenuAboutClick);
  connect(ui.MainMenuHilfeDoku, &QAction::triggered, this, &TMainWindowForm::MainMenuHilfeDokuClick);
  connect(ui.PageControl, &QTabWidget::currentChanged, this, &TMainWindowForm::PageControlChange);
  connect(tabDeviceInformation->ui.CheckBoxCyclicPressureValue, &QCheckBox::toggled, this,
          &TMainWindowForm::CheckBoxCyclicPressureValueClick);
  ui.LabelNodeID->installEventFilter(this);
}

void TMainWindowForm::FormCreate() {
  // Calibration dates: last = today (at most tomorrow), next = in a year (at least tomorrow).
  const QDate today = QDate::currentDate();
  tabCalibration->ui.dtpLastCalDate->setDate(today);
  tabCalibration->ui.dtpLastCalDate->setMaximumDate(today.addDays(1));
  tabCalibration->ui.dtpNextCalDate->setDate(today.addDays(365));
  tabCalibration->ui.dtpNextCalDate->setMinimumDate(today.addDays(1));

  Pathes.SetAppFolder(TResourceHandler::tableText(9999));

  // Its format named: a picture of unnamed format is first offered to every image plugin installed.
  const QPixmap logo(QStringLiteral(":/AboutLogo"), "PNG");
  ui.ImageLogo->setPixmap(logo);
  setWindowIcon(logo);  // the icon of the menu entry as well

  setFixedSize(kWidth, kHeight);

  mDMU = std::make_unique<tCANopenDMU>();
  tabCalibration->Attach(*mDMU, mPrompter, *mJobs);
  tabService->Attach(*mDMU, mPrompter, *mJobs);
  AddFirmwarePages();
  AddEepromPages();
  AddLssPage();
  AddDiversesPage();
  AddMeasurementPages();
  AddODScanPage();
  mCAN.mTimeout = 150;
  SetComponentState(csWaitForCANInit);

  for (const tPressureUnit& unit : kPressureUnits) {
    tabCalibration->ui.ComboBoxUnitCalibration->addItem(QString::fromUtf8(unit.name));
    tabDeviceInformation->ui.ComboBoxUnitPressureValue->addItem(QString::fromUtf8(unit.name));
  }

  SetTabVisible(tabService, false);
  SetTabVisible(tabEntwicklung, false);
  SetTabVisible(tabBootloader, false);
  ui.MainMenuView->menuAction()->setVisible(false);
  ui.sbtnMonitor->setVisible(false);
  for (QPushButton* b : {tabNMTStore->ui.btnEnterOpMode, tabNMTStore->ui.btnEnterPreOpMode,
                         tabNMTStore->ui.btnEnterStoppedMode, tabNMTStore->ui.btnResetCommunication})
    b->setVisible(false);

  MainMenuViewMonitorClick();  // designed checked: the monitor pane starts hidden

  ReadSettingsBlock();
  InitStrings();
  UpdateSimulationMenu();
}

void TMainWindowForm::ReadSettingsBlock() {
  // Values set here are not the user's changes: they must not be written back.
  const QSignalBlocker blockNode(ui.SpinEditNodeID);
  TMainSettings ini;
  int bitrate = 3, nodeId = 1, timeout = 500, language = -1;
  if (ini.ReadInteger(TMainSettings::kDevice, QStringLiteral("Last_Bitrate"), 3, 0,
                      ui.cbBaudrate->count() - 1, bitrate)) {
    ui.cbBaudrate->setCurrentIndex(bitrate);
    nodeId = ini.ReadInteger(TMainSettings::kDevice, QStringLiteral("Last_NodeID"), 1);
    ui.SpinEditNodeID->setValue(nodeId);
    if (ini.ReadInteger(TMainSettings::kGlobal, QStringLiteral("Timeout"), 500, 0, 65535, timeout)) {
      mDMU->mTimeout = static_cast<uint16_t>(timeout);
      language = ini.ReadInteger(TMainSettings::kGlobal, QStringLiteral("Language"), -1);
      // Values other than German and English would leave every caption empty: they count as "by system".
      if (language != 0 && language != 1) language = QLocale::system().language() == QLocale::German ? 0 : 1;
      ResourceHandler.mLanguageId = language;

      if (ini.ReadBool(TMainSettings::kGlobal, QStringLiteral("DKDLabor"), false)) {
        SetTabVisible(tabCalibration, false);
        SetTabVisible(tabDeviceSettings, false);
        SetTabVisible(tabService, true);
        SetTabVisible(tabEntwicklung, false);
        SetTabVisible(tabBootloader, false);
      }
      if (ini.ReadBool(TMainSettings::kGlobal, QStringLiteral("Bootloader"), false))
        SetTabVisible(tabBootloader, true);
      if (ini.ReadBool(TMainSettings::kGlobal, QStringLiteral("Expert"), false)) {
        SetTabVisible(tabService, true);
        SetTabVisible(tabEntwicklung, true);
        SetTabVisible(tabBootloader, true);
        ui.PageControl->setCurrentWidget(tabEntwicklung);
        ui.MainMenuView->menuAction()->setVisible(true);
        mStartMaximized = true;
        ui.sbtnMonitor->setVisible(true);
        for (QPushButton* b : {tabNMTStore->ui.btnEnterOpMode, tabNMTStore->ui.btnEnterPreOpMode,
                               tabNMTStore->ui.btnEnterStoppedMode, tabNMTStore->ui.btnResetCommunication})
          b->setVisible(true);
      }
      // Sizeable border with minimise and maximise buttons.
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      setWindowFlag(Qt::WindowMaximizeButtonHint, true);
      return;
    }
  }
  // The fallback values hold for this run only: the file keeps what the user wrote.
  mPrompter.error(ini.BadValueMessage(128));
  ui.cbBaudrate->setCurrentIndex(3);
  ui.SpinEditNodeID->setValue(1);
  mDMU->mTimeout = 100;
  ResourceHandler.mLanguageId = 1;
}

bool TMainWindowForm::TabVisible(QWidget* page) const {
  return ui.PageControl->isTabVisible(ui.PageControl->indexOf(page));
}

void TMainWindowForm::SetTabVisible(QWidget* page, bool visible) {
  ui.PageControl->setTabVisible(ui.PageControl->indexOf(page), visible);
  if (visible) FitWindowToTabs();
}

void TMainWindowForm::ShowStartWindow() {
  if (mStartMaximized) {
    showMaximized();
    return;
  }
  if (const QScreen* scr = screen()) {
    QRect r = frameGeometry();
    r.moveCenter(scr->availableGeometry().center());
    move(r.topLeft());
  }
  show();
}

void TMainWindowForm::RestoreFromOtherStart() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  if (isMinimized()) showNormal();
}

QString TMainWindowForm::CurrentChannel() const {
  if (!mChannelOverride.isEmpty()) return mChannelOverride;
  TMainSettings ini;
  const QString ch = ini.ReadString(TMainSettings::kPCAN, QStringLiteral("Channel"), {}).trimmed();
  return ch.isEmpty() ? QStringLiteral("socketcan:can0") : ch;
}

void TMainWindowForm::UpdateSimulationMenu() {
  const QString ch = CurrentChannel();
  const bool sim = ch == QLatin1String("sim") || ch.startsWith(QLatin1String("sim:"));
  MainMenuExtrasSimulation->setVisible(sim);
  // The View menu holds the monitor only: it shows in expert mode, as the monitor button does.
  ui.MainMenuView->menuAction()->setVisible(ui.sbtnMonitor->isVisible());
}

void TMainWindowForm::SetComponentState(int pState) {
  if (pState < csWaitForCANInit || pState > csNodeConnected) return;
  const bool init = pState == csWaitForCANInit;
  const bool wait = pState == csWaitForNodeConnect;
  const bool conn = pState == csNodeConnected;
  ui.MainMenuHilfeDiagnose->setEnabled(conn);
  ui.MainMenuFileSearch->setEnabled(wait);
  ui.SpeedButtonSearch->setEnabled(wait);
  ui.cbBaudrate->setEnabled(init);
  ui.btnCAN_Init->setEnabled(init);
  ui.btnCAN_Close->setEnabled(!init);
  ui.sbRight->setVisible(!init);
  ui.PanelNode->setVisible(!init);
  ui.SpinEditNodeID->setEnabled(wait);
  ui.btnNodeConnect->setEnabled(wait);
  ui.btnNodeDisconnect->setEnabled(conn);
  ui.PageControl->setVisible(conn);
  tabDeviceInformation->ui.CheckBoxCyclicPressureValue->setChecked(false);
  CheckBoxCyclicPressureValueClick();
  if (wait) {
    tabCalibration->ui.EditBoxZeroOffset->clear();
    ui.btnNodeConnect->setFocus();
  }
  if (conn) ApplyDeviceTypeRules();
  tabDeviceInformation->ShowNoValue();
  channelStatus->SetOpen(!init, PcanDriver::process().channel(), ui.cbBaudrate->currentText());
  // The page "Diverses" shows the connected device: it is made at the first connect at the latest.
  if (conn) TabSheetDiverses->FollowDevice();
  KeepRecorderReachable(conn);
}

void TMainWindowForm::ApplyDeviceTypeRules() {
  const tDMUType t = mDMU->DMUType();
  const bool txbLike = IsTXBFamily(t) || t == dtM7X;
  auto& ds = tabDeviceSettings->ui;
  ds.GroupBoxTransPDO->setVisible(txbLike ||
                                  (t == dtTXA && mDMU->RevisionNumber() >= QLatin1String("01.09")));
  ds.RadioButtonTransRemote->setVisible(txbLike);
  ds.CheckBoxAutoOp->setVisible(txbLike);
  if (t == dtTXA) {
    ds.LabelEventTimer->setText(QStringLiteral("* 10 ms (Event-Timer)"));
    ds.SpinEditEventTimer->setMaximum(6553);
  } else if (txbLike) {
    ds.LabelEventTimer->setText(QStringLiteral("ms (Event-Timer)"));
    ds.SpinEditEventTimer->setMaximum(65535);
  }
  const bool adjustable = t != dtTXAV1;
  auto& cal = tabCalibration->ui;
  for (QPushButton* b :
       {cal.btnReadZeroOffset, cal.btnWriteZeroOffset, cal.btnAutoZero, cal.btnStartCalibration})
    b->setEnabled(adjustable);
}

void TMainWindowForm::CheckBoxCyclicPressureValueClick() {
  const bool on = tabDeviceInformation->ui.CheckBoxCyclicPressureValue->isChecked();
  if (on)
    TimerCyclicPressureValue.start();
  else
    TimerCyclicPressureValue.stop();
  tabDeviceInformation->ui.btnReadPressureValue->setEnabled(!on);
}

void TMainWindowForm::btnCAN_InitClick() {
  if (mJobs->busy()) return;
  int hardware = 0, irq = 7;
  uint32_t address = 0x378;
  QString channel;
  {
    TMainSettings ini;
    hardware = ini.ReadInteger(TMainSettings::kPCAN, QStringLiteral("Hardware"), 0);
    irq = ini.ReadInteger(TMainSettings::kPCAN, QStringLiteral("IRQ"), 7);
    const bool ok =
        TMainSettings::ParseHex(
            ini.ReadString(TMainSettings::kPCAN, QStringLiteral("I_O_Address"), QStringLiteral("0378")),
            address) &&
        address <= 0xFFFF;
    if (!ok) {
      ini.MarkBad(TMainSettings::kPCAN, QStringLiteral("I_O_Address"));
      mPrompter.error(ini.BadValueMessage(128));
      hardware = 0;
      address = 0x378;
      irq = 7;
    }
  }
  channel = CurrentChannel();
  PcanDriver::process().setChannel(channel);
  const auto bitrate = static_cast<uint8_t>(ui.cbBaudrate->currentIndex());
  auto rc = std::make_shared<uint32_t>(0);
  mJobs->post(
      this,
      [this, rc, bitrate, hardware, address, irq] {
        *rc = mCAN.Init(bitrate, static_cast<uint8_t>(hardware), static_cast<uint16_t>(address),
                        static_cast<uint8_t>(irq));
      },
      [this, rc, channel, bitrate] {
        const uint8_t connectTo = std::exchange(mConnectAfterInit, 0);
        if (*rc == 0) {
          SetComponentState(csWaitForNodeConnect);
          if (connectTo != 0) {
            ui.SpinEditNodeID->setValue(connectTo);
            btnNodeConnectClick();
            return;
          }
          // The next step has the keyboard: Space or Enter connects (once the job's controls are back).
          FocusWhenIdle(ui.btnNodeConnect);
          return;
        }
        // "Initialisierung fehlgeschlagen!" has no blank of its own before the driver's text.
        QString text = ResourceHandler.getResourceString(130).trimmed() + QLatin1Char(' ') +
                       tCANopenPEAK::DecodePEAKError(*rc);
        // The driver's own words come in its language: they are marked as its message.
        const QString detail = PcanDriver::process().lastErrorText();
        if (!detail.isEmpty()) text += QLatin1Char('\n') + ResourceHandler.getResourceString(604) + detail;
        const QString hint = ChannelHint::InitFailed(channel, BitRateOfTiming(BitTimingOfIndex(bitrate)),
                                                     detail, ChannelHint::ChosenIn::Settings);
        if (!hint.isEmpty()) text += QStringLiteral("\n\n") + hint;
        mPrompter.error(text);
      });
}

void TMainWindowForm::btnCAN_CloseClick() {
  if (mJobs->busy()) return;
  auto rc = std::make_shared<uint32_t>(0);
  mJobs->post(
      this, [this, rc] { *rc = mCAN.Close(); },
      [this, rc] {
        if (*rc == 0) {
          SetComponentState(csWaitForCANInit);
          return;
        }
        mPrompter.error(ResourceHandler.getResourceString(131) + tCANopenPEAK::DecodePEAKError(*rc));
      });
}

void TMainWindowForm::cbBaudrateChange() {
  TMainSettings().WriteInteger(TMainSettings::kDevice, QStringLiteral("Last_Bitrate"),
                               ui.cbBaudrate->currentIndex());
}

void TMainWindowForm::SpinEditNodeIDChange() {
  TMainSettings().WriteInteger(TMainSettings::kDevice, QStringLiteral("Last_NodeID"),
                               ui.SpinEditNodeID->value());
}

void TMainWindowForm::MainMenuFileTerminateClick() {
  close();
}

void TMainWindowForm::ExitSpeedButtonClick() {
  close();
}

bool TMainWindowForm::AskToClose() {
  if (mCloseAsked) return false;  // the question comes already (or waits for the job to stop)
  if (firmwareUpdatePage.Created() && firmwareUpdatePage->Programming()) {
    // An update stopped half way leaves the transmitter in its bootloader: the question says so and how
    // to finish later, and "No" lets the update go on.
    mCloseAsked = true;
    const QString file = firmwareUpdatePage->ui().LabelHexFilePfad->text();
    const bool yes =
        mPrompter.confirm(ResourceHandler.getResourceString(2934).arg(ui.SpinEditNodeID->value()).arg(file));
    mCloseAsked = false;
    if (!yes) return false;
    mCloseConfirmed = true;
    TimerCyclicPressureValue.stop();
    TimerSchreiber.stop();
    mJobs->cancelAll();
    return true;
  }
  // Nothing more goes to the bus once the close is asked: the running job stops first, then the
  // question comes. "No" lets the timers' reading go on.
  const bool cyclic = TimerCyclicPressureValue.isActive();
  const bool recording = TimerSchreiber.isActive();
  TimerCyclicPressureValue.stop();
  TimerSchreiber.stop();
  mJobs->cancelAll();
  auto ask = [this, cyclic, recording] {
    mCloseAsked = false;
    if (mPrompter.confirm(ResourceHandler.getResourceString(129))) {
      mCloseConfirmed = true;
      return true;
    }
    if (cyclic) TimerCyclicPressureValue.start();
    if (recording) TimerSchreiber.start();
    return false;
  };
  if (!mJobs->active()) return ask();
  mCloseAsked = true;
  connect(
      mJobs.get(), &tJobRunner::idle, this,
      [this, ask] {
        if (ask()) close();
      },
      Qt::SingleShotConnection);
  return false;
}

void TMainWindowForm::closeEvent(QCloseEvent* event) {
  if (!mCloseConfirmed && !AskToClose()) {
    event->ignore();
    return;
  }
  // A running job ends first (cancelled, after what it owes the device); the window closes after it.
  if (mJobs->active()) {
    event->ignore();
    connect(mJobs.get(), &tJobRunner::idle, this, &TMainWindowForm::close, Qt::SingleShotConnection);
    return;
  }
  if (ui.btnCAN_Close->isEnabled() && !mAdapterClosedForExit) {
    event->ignore();
    mAdapterClosedForExit = true;
    auto rc = std::make_shared<uint32_t>(0);
    mJobs->post(
        this, [this, rc] { *rc = mCAN.Close(); },
        [this, rc] {
          if (*rc != 0) mPrompter.error(tCANopenPEAK::DecodePEAKError(*rc));
        });
    connect(mJobs.get(), &tJobRunner::idle, this, &TMainWindowForm::close, Qt::SingleShotConnection);
    return;
  }
  event->accept();
}

void TMainWindowForm::MainMenuViewMonitorClick() {
  ui.MainMenuViewMonitor->toggle();
  ApplyMonitor();
}

void TMainWindowForm::ApplyMonitor() {
  const bool on = ui.MainMenuViewMonitor->isChecked();
  ui.sbtnMonitor->setChecked(on);
  monitorFeed->setActive(on && ui.sbtnMonitor->isVisible());
  if (on) {
    const int top = ui.pnTop->height();
    ui.pnBottom->show();
    ui.splHorizontal->setSizes({qMax(0, top - 100), 100});
  } else {
    ui.pnBottom->hide();
  }
}

void TMainWindowForm::MainMenuExtrasSimulationClick() {
  TFormSimulation dialog(this);
  dialog.exec();
}

void TMainWindowForm::MainMenuExtrasSettingsClick() {
  {
    TFormSettings dialog(mPrompter, this);
    dialog.ShowChannelContext(mChannelOverride,
                              channelStatus->IsOpen() ? channelStatus->Channel() : QString());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted && dialog.TimeoutChanged()) {
      // The device object belongs to the jobs: the new time-out reaches it as one.
      const auto timeout = static_cast<uint16_t>(dialog.Timeout());
      mJobs->post(this, [this, timeout] { mDMU->mTimeout = timeout; });
    }
    if (accepted && !dialog.ChangedChannel().isEmpty())
      channelStatus->ShowUntilOpen(mChannelOverride.isEmpty()
                                       ? ResourceHandler.getResourceString(2512).arg(dialog.ChangedChannel())
                                       : ResourceHandler.getResourceString(2520).arg(mChannelOverride));
  }
  InitStrings();
  channelStatus->InitStrings();
  UpdateSimulationMenu();
}

void TMainWindowForm::MainMenuAboutClick() {
  TFormAbout about(this);
  about.ShowAbout();
}

void TMainWindowForm::MainMenuHilfeDokuClick() {
  // The manual sits in the folder "Doku" beside the program or in the installed data folder; a program
  // started from a menu has no useful current folder.
  const QString name = ResourceHandler.getResourceString(132);
  const QStringList folders = tInstallLayout::DataFolders(QStringLiteral("Doku"));
  const QString file = tInstallLayout::FindFile(folders, name);
  if (file.isEmpty())
    mPrompter.error(ResourceHandler.getResourceString(2000).arg(name, folders.join(QLatin1Char('\n'))));
  else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
    mPrompter.error(ResourceHandler.getResourceString(2001).arg(file));
}

void TMainWindowForm::PageControlChange() {
  tabDeviceInformation->ui.CheckBoxCyclicPressureValue->setChecked(false);
}

bool TMainWindowForm::eventFilter(QObject* watched, QEvent* event) {
  // The firmware update tab's page is made when the tab is first shown.
  if (watched == tabBootloader && event->type() == QEvent::Show) firmwareUpdatePage.get();
  if (watched == ui.LabelNodeID && event->type() == QEvent::MouseButtonPress) {
    const auto* me = static_cast<QMouseEvent*>(event);
    LabelNodeIDMouseDown(me->button(), me->modifiers());
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindowForm::LabelNodeIDMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers wanted = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
  if (button != Qt::RightButton || (modifiers & ~Qt::KeypadModifier) != wanted) return;
  uint8_t node = 0;
  if (TabVisible(tabEntwicklung))
    node = 1;
  else if (TabVisible(tabBootloader))
    node = static_cast<uint8_t>(ui.SpinEditNodeID->value());
  else
    return;
  // The device object belongs to the running job: the change waits for it, as a background job (the
  // pages stay usable at once). The node counts as not identified: no memory cell is written to it.
  mJobs->postTick(QStringLiteral("node shortcut %1").arg(node), this,
                  [this, node] { mDMU->SetTypeAndNode(dtTXB, node); });
  ui.PageControl->show();
}
