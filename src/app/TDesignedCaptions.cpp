#include "TDesignedCaptions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTabWidget>

#include "common/TResourceHandler.h"

namespace {

// The table's range of designed captions (German id; English id + 3000).
constexpr int kFirstCaption = 800;
constexpr int kLastCaption = 899;

// Designed caption, in either language, to its text id.
const QHash<QString, int>& CaptionIds() {
  static const QHash<QString, int> ids = [] {
    QHash<QString, int> h;
    for (int id = kFirstCaption; id <= kLastCaption; ++id) {
      for (int tableId : {id, id + 3000}) {
        const QString text = TResourceHandler::tableText(tableId);
        if (!text.isEmpty() && !h.contains(text)) h.insert(text, id);
      }
    }
    return h;
  }();
  return ids;
}

// The caption of the window's language for a designed caption, or the caption itself.
QString Localised(const QString& designed) {
  const auto it = CaptionIds().constFind(designed);
  return it == CaptionIds().constEnd() ? designed : ResourceHandler.getResourceString(*it);
}

}  // namespace

void TDesignedCaptions::Apply(QWidget* pRoot) {
  if (!pRoot) return;
  QList<QWidget*> widgets = pRoot->findChildren<QWidget*>();
  widgets.prepend(pRoot);
  for (QWidget* w : widgets) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->setText(Localised(b->text()));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(Localised(l->text()));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setTitle(Localised(g->title()));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (c->isEditable()) continue;
      for (int i = 0; i < c->count(); ++i) c->setItemText(i, Localised(c->itemText(i)));
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < t->count(); ++i) t->setTabText(i, Localised(t->tabText(i)));
    }
  }
}
