// The development page "LSS".

#include "DevLSSPage.h"
#include "TDeferredPage.h"
#include "TMainWindowForm.h"
#include "TMonitorFeed.h"

void TMainWindowForm::AddLssPage() {
  TDeferredPage* standIn = AddDeferredPage(QStringLiteral("LSS"), [this] { TabSheetLSS.get(); });
  TabSheetLSS.SetMaker([this, standIn] {
    // The last argument passes text lines to the monitor feed; appendLine may be called from any
    // thread, so a job can report through it.
    auto* page = new DevLSSPage(*mDMU, mPrompter, *mJobs,
                                [this](const QString& line) { monitorFeed->appendLine(line); });
    standIn->ReplaceBy(page);
    return page;
  });
}
