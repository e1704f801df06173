// The development page "Diverses".

#include <QScrollArea>

#include "DevDiversesPage.h"
#include "DevelopmentPageOrder.h"
#include "TMainWindowForm.h"
#include "TTabEntwicklung.h"

void TMainWindowForm::AddDiversesPage() {
  TabSheetDiverses = new DevDiversesPage(*mDMU, mCAN, mPrompter, *mJobs);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(TabSheetDiverses);
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, scroll, QStringLiteral("Diverses"));
}
