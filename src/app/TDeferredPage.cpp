#include "TDeferredPage.h"

#include <QTabWidget>
#include <QTimer>
#include <utility>

#include "TDesignedCaptions.h"

TDeferredPage::TDeferredPage(QTabWidget& pTabs, std::function<void()> pNeeded)
    : mTabs(pTabs), mNeeded(std::move(pNeeded)) {}

void TDeferredPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Not while the page control shows this stand-in: the page replaces it right after.
  QTimer::singleShot(0, this, [this] {
    if (mNeeded) std::exchange(mNeeded, nullptr)();
  });
}

void TDeferredPage::ReplaceBy(QWidget* pPage) {
  mNeeded = nullptr;
  const int at = mTabs.indexOf(this);
  if (at < 0) return;
  const bool current = mTabs.currentIndex() == at;
  const bool visible = mTabs.isTabVisible(at);
  const bool enabled = mTabs.isTabEnabled(at);
  TDesignedCaptions::Apply(pPage);  // in the window's language, as the pages made with the window
  mTabs.insertTab(at, pPage, mTabs.tabText(at));
  mTabs.setTabVisible(at, visible);
  mTabs.setTabEnabled(at, enabled);
  if (current) mTabs.setCurrentIndex(at);
  mTabs.removeTab(at + 1);
  hide();
  deleteLater();
}
