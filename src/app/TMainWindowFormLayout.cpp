// The main window's layout rules that follow its captions: every visible tab is reachable without
// scroll arrows, and the node panel stays at the top of the right column.
#include <QLayout>
#include <QTabBar>

#include "TMainWindowForm.h"

void TMainWindowForm::FitWindowToTabs() {
  QTabWidget* pc = ui.PageControl;
  // Tabs keep their whole text and no scroll arrows: the tab bar's width becomes the page control's
  // minimum, and with it the window's.
  pc->setUsesScrollButtons(false);
  pc->tabBar()->setElideMode(Qt::ElideNone);

  // The right column is hidden until a node is connected; measure it as it will be then.
  const bool rightHidden = ui.sbRight->isHidden(), pagesHidden = pc->isHidden();
  const bool shown = isVisible();
  if (!shown) {
    ui.sbRight->setVisible(true);
    pc->setVisible(true);
  }
  centralWidget()->layout()->invalidate();
  const int needed = qMax(minimumSizeHint().width(), centralWidget()->layout()->minimumSize().width());
  if (!shown) {
    pc->setVisible(!pagesHidden);
    ui.sbRight->setVisible(!rightHidden);
  }
  if (width() >= needed) return;
  if (maximumWidth() < needed) setMaximumWidth(needed);
  if (minimumWidth() > 0 && minimumWidth() == maximumWidth()) setMinimumWidth(needed);  // fixed border
  resize(needed, height());
}
