// The development pages are made when they are first needed (see TLazyPage): until then a stand-in
// holds each one's tab.

#include <QScrollArea>

#include "DevDiversesPage.h"
#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "DevLSSPage.h"
#include "DevODScanPage.h"
#include "DevSchreiberPage.h"
#include "DevelopmentPageOrder.h"
#include "TDeferredPage.h"
#include "TMainWindowForm.h"
#include "TTabEntwicklung.h"

TDeferredPage* TMainWindowForm::AddDeferredPage(const QString& pCaption, std::function<void()> pNeeded) {
  QTabWidget* pages = tabEntwicklung->ui.PageControlEntwicklung;
  auto* standIn = new TDeferredPage(*pages, std::move(pNeeded));
  InsertDevelopmentPage(pages, standIn, pCaption);
  return standIn;
}

QWidget* TMainWindowForm::Scrolled(QWidget* pPage) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(pPage);
  return scroll;
}

void TMainWindowForm::MakeAllPages() {
  TabSheetSchreiber.get();
  TabSheetDiverses.get();
  TabSheetODScan.get();
  TabSheetEEPROM.get();
  TabSheetEEPROM2.get();
  TabSheetLSS.get();
  firmwareUpdatePage.get();  // and the development page "Bootloader" with it
}
