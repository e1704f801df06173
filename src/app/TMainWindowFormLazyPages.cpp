// The development pages are made when they are first needed (see TLazyPage): until then a stand-in
// holds each one's tab.

#include <QScrollArea>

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
