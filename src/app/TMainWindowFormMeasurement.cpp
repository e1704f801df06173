// The measurement and settings pages of the main window: pressure display, chart recorder,
// communication, filter and PDO settings, NMT and parameter storage.

#include <QTabWidget>

#include "DevSchreiberPage.h"
#include "DevelopmentPageOrder.h"
#include "TMainWindowForm.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "TTabEntwicklung.h"
#include "TTabNMTStore.h"

void TMainWindowForm::AddMeasurementPages() {
  tabDeviceInformation->Setup(*mDMU, mPrompter, *mJobs, TimerCyclicPressureValue);
  tabDeviceSettings->Setup(*this, *mDMU, mPrompter, *mJobs);
  tabNMTStore->Setup(*mDMU, mPrompter, ui.MainStatusBar, *mJobs);
  TabSheetSchreiber = new DevSchreiberPage(*mDMU, mPrompter, *mJobs, TimerSchreiber);
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, TabSheetSchreiber,
                        QStringLiteral("Schreiber"));
}
