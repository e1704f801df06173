/*
 * Restricts typing in grid cells by attaching one shared key filter, owned by the delegate, to
 * each editor it creates.
 */
#include "HexCellDelegate.h"

#include <QKeyEvent>

HexCellKeyFilter::HexCellKeyFilter(QObject* parent)
    : KeyFilter(kfHex | kfUpperCase | kfMaxLength, parent, {}, 2) {}

bool HexCellKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter carries a one-character text, which the base class would filter like a typed digit;
    // QObject's version returns false and lets the key through.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QObject::eventFilter(watched, event);
  }
  return KeyFilter::eventFilter(watched, event);
}

HexCellDelegate::HexCellDelegate(QObject* parent)
    : QStyledItemDelegate(parent), mFilter(new HexCellKeyFilter(this)) {}

QWidget* HexCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (editor) editor->installEventFilter(mFilter);
  return editor;
}
