// The development page "Diverses".

#include "DevDiversesPage.h"
#include "TDeferredPage.h"
#include "TMainWindowForm.h"

void TMainWindowForm::AddDiversesPage() {
  TDeferredPage* standIn = AddDeferredPage(QStringLiteral("Diverses"), [this] { TabSheetDiverses.get(); });
  TabSheetDiverses.SetMaker([this, standIn] {
    auto* page = new DevDiversesPage(*mDMU, mCAN, mPrompter, *mJobs);
    // Scrolled() wraps the page, so the tab gets the scroll area while the maker still returns the
    // page itself.
    standIn->ReplaceBy(Scrolled(page));
    return page;
  });
}
