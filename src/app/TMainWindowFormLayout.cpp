// The main window's layout rules that follow its captions: every visible tab is reachable without
// scroll arrows, every caption keeps its padding, and the window has that size from the start, so it
// does not grow by itself when a node is connected and the right column shows.
#include <QLayout>
#include <QTabBar>
#include <vector>

#include "TMainWindowForm.h"
#include "TTabDeviceSettings.h"

void TMainWindowForm::FitWindowToTabs() {
  QTabWidget* pc = ui.PageControl;
  // Tabs keep their whole text and no scroll arrows: the tab bar's width becomes the page control's
  // minimum, and with it the window's.
  pc->setUsesScrollButtons(false);
  pc->tabBar()->setElideMode(Qt::ElideNone);

  // Before the window shows, the parts a connected node shows (the right column, the node panel, the
  // pages and the groups only some types have) are measured as they will be then. A shown window is
  // measured as it is: showing parts of it would start their pages' reading.
  auto& ds = tabDeviceSettings->ui;
  QWidget* const later[] = {ui.sbRight,           ui.PanelNode,        pc,
                            ds.GroupBoxFilterTXA, ds.GroupBoxTransPDO, ds.RadioButtonTransRemote,
                            ds.CheckBoxAutoOp};
  std::vector<QWidget*> shownForMeasure;
  if (!isVisible()) {
    for (QWidget* w : later)
      if (w->isHidden()) {
        w->setVisible(true);
        shownForMeasure.push_back(w);
      }
  }
  // Sizes count as the style will draw them: an unpolished window measures its buttons without padding.
  ensurePolished();
  // The layouts keep sizes their items had before: every item is asked again.
  for (QWidget* w : findChildren<QWidget*>()) {
    w->ensurePolished();
    w->updateGeometry();
  }
  for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
  layout()->invalidate();
  const QSize needed = minimumSizeHint().expandedTo(layout()->minimumSize());
  for (QWidget* w : shownForMeasure) w->setVisible(false);
  if (width() >= needed.width() && height() >= needed.height()) return;
  const QSize size = this->size().expandedTo(needed);
  const bool fixed = minimumSize() == maximumSize();
  setMaximumSize(maximumSize().expandedTo(size));
  if (fixed) setMinimumSize(size);  // a fixed border keeps the new size
  resize(size);
}
