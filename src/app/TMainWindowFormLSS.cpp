// The development page "LSS".

#include "DevLSSPage.h"
#include "DevelopmentPageOrder.h"
#include "TMainWindowForm.h"
#include "TTabEntwicklung.h"

void TMainWindowForm::AddLssPage() {
  TabSheetLSS = new DevLSSPage(*mDMU, mPrompter, *mJobs);
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, TabSheetLSS, QStringLiteral("LSS"));
}
