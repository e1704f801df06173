// The development page "LSS".

#include "DevLSSPage.h"
#include "DevelopmentPageOrder.h"
#include "TMainWindowForm.h"
#include "TMonitorFeed.h"
#include "TTabEntwicklung.h"

void TMainWindowForm::AddLssPage() {
  TabSheetLSS = new DevLSSPage(*mDMU, mPrompter, *mJobs,
                               [this](const QString& line) { monitorFeed->appendLine(line); });
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, TabSheetLSS, QStringLiteral("LSS"));
}
