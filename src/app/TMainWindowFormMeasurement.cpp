// The measurement and settings pages of the main window: pressure display, chart recorder,
// communication, filter and PDO settings, NMT and parameter storage.

#include <QStatusBar>
#include <QTabWidget>

#include "DevSchreiberPage.h"
#include "TDeferredPage.h"
#include "TMainWindowForm.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "TTabEntwicklung.h"
#include "TTabNMTStore.h"
#include "common/TResourceHandler.h"

void TMainWindowForm::AddMeasurementPages() {
  tabDeviceInformation->Setup(*mDMU, mPrompter, *mJobs, TimerCyclicPressureValue);
  tabDeviceSettings->Setup(*this, *mDMU, mPrompter, *mJobs);
  tabNMTStore->Setup(*mDMU, mPrompter, ui.MainStatusBar, *mJobs);
  TDeferredPage* standIn = AddDeferredPage(QStringLiteral("Schreiber"), [this] { TabSheetSchreiber.get(); });
  TabSheetSchreiber.SetMaker(
      [this, standIn] {
        auto* page = new DevSchreiberPage(*mDMU, mPrompter, *mJobs, TimerSchreiber);
        standIn->ReplaceBy(page);
        return page;
      },
      [](DevSchreiberPage& page) { page.InitStrings(); });
}

void TMainWindowForm::KeepRecorderReachable(bool pConnected) {
  // Recording goes on through disconnect and CAN Close, each tick writing why it read nothing; its page
  // stays where the user can see that and switch it off.
  const bool keep = !pConnected && TimerSchreiber.isActive() && TabVisible(tabEntwicklung);
  QTabWidget* pc = ui.PageControl;
  for (int i = 0; i < pc->count(); ++i) pc->setTabEnabled(i, !keep || pc->widget(i) == tabEntwicklung);
  if (!keep) return;
  ui.sbRight->setVisible(true);
  pc->setVisible(true);
  pc->setCurrentWidget(tabEntwicklung);
  tabEntwicklung->ui.PageControlEntwicklung->setCurrentWidget(TabSheetSchreiber);
  ui.MainStatusBar->showMessage(ResourceHandler.getResourceString(2503));
}
