// The development page "OD Scan".

#include "DevODScanPage.h"
#include "TDeferredPage.h"
#include "TMainWindowForm.h"

void TMainWindowForm::AddODScanPage() {
  TDeferredPage* standIn = AddDeferredPage(QStringLiteral("OD Scan"), [this] { TabSheetODScan.get(); });
  TabSheetODScan.SetMaker([this, standIn] {
    auto* page = new DevODScanPage(*mDMU, mPrompter, *mJobs);
    standIn->ReplaceBy(page);
    return page;
  });
}
