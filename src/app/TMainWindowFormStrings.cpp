// The main window's localised captions.
#include "DevSchreiberPage.h"
#include "TBusTraceControl.h"
#include "TConfigFileMenu.h"
#include "TDesignedCaptions.h"
#include "TMainWindowForm.h"
#include "TQtTranslation.h"
#include "TTabBootloader.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "TTabEntwicklung.h"
#include "TTabNMTStore.h"
#include "TTabService.h"
#include "TabBootloaderPage.h"
#include "common/TResourceHandler.h"

namespace {
// Looked up anew at each call, so captions follow the language the resource handler has when
// InitStrings runs.
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
// A menu caption without its accelerator mark, for tool-bar hints.
QString plain(const QString& caption) {
  // remove() changes the string it is called on, so a copy is taken; every '&' goes, and "E&xit"
  // becomes "Exit".
  QString s = caption;
  return s.remove(QLatin1Char('&'));
}
}  // namespace

// Can run again after a language change: each setter overwrites the old text, and the unique
// connection below is not added twice. The tab pages and busTraceControl must exist by then, as
// they are used without a check.
void TMainWindowForm::InitStrings() {
  // The result is not looked at: without a German file Qt's own texts are English, and the
  // program's captions are still set.
  TQtTranslation::Apply(ResourceHandler.mLanguageId);
  setWindowTitle(T(0));
  ui.MainMenuFile->setTitle(T(1));
  ui.MainMenuFileSearch->setText(T(250));
  ui.MainMenuFileTerminate->setText(T(2));
  ui.MainMenuView->setTitle(T(3));
  ui.MainMenuViewMonitor->setText(T(4));
  ui.MainMenuExtras->setTitle(T(5));
  ui.MainMenuExtrasSettings->setText(T(6));
  busTraceControl->InitStrings();
  if (configFileMenu) configFileMenu->InitStrings();
  MainMenuExtrasSimulation->setText(T(1023));
  ui.MainMenuHelp->setTitle(T(7));
  ui.MainMenuAbout->setText(T(8));
  ui.MainMenuHilfeDoku->setText(T(46));
  ui.MainMenuHilfeDiagnose->setText(T(52));
  // Text 2 also names the menu entry, where an '&' marks the accelerator; here it is shown without
  // the mark.
  ui.ExitSpeedButton->setText(plain(T(2)));
  ui.SpeedButtonSearch->setText(T(250));
  ui.sbtnMonitor->setText(T(1027));

  ui.GroupBoxCAN_Initialization->setTitle(T(10));
  ui.LabelBitrate->setText(T(11));
  ui.btnCAN_Init->setText(T(12));
  ui.btnCAN_Close->setText(T(13));
  ui.LabelNodeID->setText(T(14));
  ui.btnNodeConnect->setText(T(15));
  ui.btnNodeDisconnect->setText(T(16));

  QTabWidget* pc = ui.PageControl;
  // indexOf gives -1 for a page that is not in the tab widget, and setTabText then changes
  // nothing.
  pc->setTabText(pc->indexOf(tabDeviceInformation), T(17));
  auto& di = tabDeviceInformation->ui;
  di.GroupBoxDevice->setTitle(T(21));
  di.GroupBoxPressureValue->setTitle(T(22));
  di.CheckBoxCyclicPressureValue->setText(T(23));
  di.btnReadPressureValue->setText(T(24));

  pc->setTabText(pc->indexOf(tabService), T(440));
  tabService->ui.ButtonStartFactoryCalibration->setText(T(51));

  pc->setTabText(pc->indexOf(tabCalibration), T(18));
  auto& ca = tabCalibration->ui;
  ca.RadioGroupCaliMethod->setTitle(T(25));
  ca.RadioGroupCaliMethod_0->setText(T(27));
  ca.RadioGroupCaliMethod_1->setText(T(28));
  ca.GroupBoxInputScaling->setTitle(T(26));
  ca.btnStartCalibration->setText(T(29));
  ca.GroupBoxZeroOffset->setTitle(T(30));
  ca.btnReadZeroOffset->setText(T(31));
  ca.btnWriteZeroOffset->setText(T(32));
  ca.btnAutoZero->setText(T(33));
  ca.GroupBoxCalibrationDate->setTitle(T(63));
  // The groups for the old and the new dates share texts 64 and 65, so a change to either text
  // shows in both.
  ca.lblLastCalibrationDate->setText(T(64));
  ca.lblLastCalDateNew->setText(T(64));
  ca.lblNextCalibrationDate->setText(T(65));
  ca.lblNextCalDateNew->setText(T(65));
  ca.btnReadCalibrationDate->setText(T(66));
  ca.btnWriteCalibrationDate->setText(T(67));
  ca.GroupBoxNewCalDate->setTitle(T(68));
  ca.GroupBoxOldCalDate->setTitle(T(69));

  pc->setTabText(pc->indexOf(tabDeviceSettings), T(19));
  auto& ds = tabDeviceSettings->ui;
  ds.btnSaveDeviceSettings->setText(T(34));
  ds.LabelNewNodeID->setText(T(35));
  ds.LabelNewBitrate->setText(T(36));
  // Captions are set even on hidden parts, because FitWindowToTabs shows them briefly to measure
  // them before the window appears.
  ds.GroupBoxFilterTXA->setTitle(T(53));
  ds.CheckBoxFilterTXAEin->setText(T(54));
  ds.LabelGrenzfrequenz->setText(T(55));
  ds.ButtonSaveFilterTXA->setText(T(34));
  ds.GroupBoxTransPDO->setTitle(T(57));
  ds.RadioButtonTransSync->setText(T(58));
  ds.RadioButtonTransCycl->setText(T(59));
  ds.RadioButtonTransRemote->setText(T(60));
  ds.CheckBoxAutoOp->setText(T(61));
  ds.ButtonSaveTransPDO->setText(T(34));

  pc->setTabText(pc->indexOf(tabNMTStore), T(20));
  auto& nm = tabNMTStore->ui;
  nm.GroupBoxNMT->setTitle(T(37));
  nm.btnResetNode->setText(T(39));
  nm.btnEnterOpMode->setText(T(40));
  nm.btnEnterPreOpMode->setText(T(41));
  nm.btnEnterStoppedMode->setText(T(42));
  nm.btnResetCommunication->setText(T(43));
  nm.GroupBoxStoreRestore->setTitle(T(38));
  nm.btnRestoreDefaultParameters->setText(T(44));
  nm.btnStoreParameters->setText(T(45));

  pc->setTabText(pc->indexOf(tabEntwicklung), T(50));
  // Named for what it does; the development page "Bootloader" keeps its name.
  pc->setTabText(pc->indexOf(tabBootloader), T(1028));
  // Pages not made yet are passed over; their InitStrings runs when they are made.
  if (firmwareUpdatePage.Created()) firmwareUpdatePage->InitStrings();
  if (TabSheetSchreiber.Created()) TabSheetSchreiber->InitStrings();
  LocalisePages();
  // A page added later gets its captions when it is first shown.
  connect(tabEntwicklung->ui.PageControlEntwicklung, &QTabWidget::currentChanged, this,
          &TMainWindowForm::LocalisePages, Qt::UniqueConnection);
  // Must come last: the tab bar's width follows from the captions set above, and measuring earlier
  // would size the window for the old texts.
  FitWindowToTabs();
}

// Runs at the end of InitStrings and at each change of the current development page, so the same
// widgets are passed to Apply many times.
void TMainWindowForm::LocalisePages() {
  TDesignedCaptions::Apply(tabEntwicklung);
  TDesignedCaptions::Apply(tabBootloader);
}
