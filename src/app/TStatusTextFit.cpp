#include "TStatusTextFit.h"

#include <QFontMetrics>
#include <QStatusBar>
#include <algorithm>

TStatusTextFit::TStatusTextFit(QStatusBar& pStatusBar, std::function<void(const QString&)> pAppend,
                               QObject* pParent)
    : QObject(pParent), mStatusBar(pStatusBar), mAppend(std::move(pAppend)) {
  connect(&mStatusBar, &QStatusBar::messageChanged, this, &TStatusTextFit::Changed);
}

int TStatusTextFit::Room() const {
  int room = mStatusBar.contentsRect().width();
  // The permanent texts stand at the right; the message gets what is left (less the bar's margins).
  for (const QWidget* w : mStatusBar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisibleTo(&mStatusBar)) room -= w->width() + 6;
  return room - 12;
}

void TStatusTextFit::Changed(const QString& pText) {
  if (mShortening) return;
  mStatusBar.setToolTip(pText);
  // A bar that is not on screen has no width to go by.
  if (pText.isEmpty() || !mStatusBar.isVisible()) return;
  const QFontMetrics metrics(mStatusBar.font());
  if (metrics.horizontalAdvance(pText) <= Room()) return;
  if (mAppend && !mStatusBar.property(kTransient).toBool()) mAppend(pText);
  mShortening = true;
  mStatusBar.showMessage(metrics.elidedText(pText, Qt::ElideRight, std::max(Room(), 40)), kShortenedMs);
  mShortening = false;
}
