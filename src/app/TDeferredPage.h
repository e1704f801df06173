#pragma once

#include <QWidget>
#include <functional>

class QTabWidget;

// Stands in a page control for a page that is made later (see TLazyPage): it holds the page's tab,
// caption and place. When it is first shown, it asks for the page; ReplaceBy then puts the page into
// the tab, with the stand-in's caption, place, visibility and selection, and the stand-in goes.
class TDeferredPage : public QWidget {
  Q_OBJECT
 public:
  TDeferredPage(QTabWidget& pTabs, std::function<void()> pNeeded);
  void ReplaceBy(QWidget* pPage);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTabWidget& mTabs;
  std::function<void()> mNeeded;
};
