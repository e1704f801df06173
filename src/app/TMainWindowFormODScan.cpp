// The development page "OD Scan".

#include "DevODScanPage.h"
#include "DevelopmentPageOrder.h"
#include "TMainWindowForm.h"
#include "TTabEntwicklung.h"

void TMainWindowForm::AddODScanPage() {
  TabSheetODScan = new DevODScanPage(*mDMU, mPrompter, *mJobs);
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, TabSheetODScan, QStringLiteral("OD Scan"));
}
