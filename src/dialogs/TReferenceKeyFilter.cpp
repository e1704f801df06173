#include "dialogs/TReferenceKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include "calibration/ReferenceKeyFilter.h"

TReferenceKeyFilter::TReferenceKeyFilter(QLineEdit* pEdit, std::function<void()> pOnEnter)
    : QObject(pEdit), mEdit(pEdit), mOnEnter(std::move(pOnEnter)) {
  pEdit->installEventFilter(this);
}

bool TReferenceKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mEdit && event->type() == QEvent::FocusIn) {
    // Typing then replaces the suggested value instead of being added to it. Deferred: a mouse click
    // that brings the focus places the caret after this event.
    QTimer::singleShot(0, mEdit, [edit = mEdit] { edit->selectAll(); });
    return false;
  }
  if (watched != mEdit || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Shortcuts (select all, copy, paste, undo) keep their editing role.
  if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (mOnEnter) mOnEnter();
    return true;
  }
  if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) return false;
  const QString text = key->text();
  if (text.size() != 1) return false;  // no character: an editing or navigation key
  QChar c = text.at(0);
  const QChar typed = c;
  const int caret = mEdit->hasSelectedText() ? mEdit->selectionStart() : mEdit->cursorPosition();
  FilterReferenceKey(mEdit->text(), caret, mEdit->selectedText(), QLocale::system().decimalPoint().at(0), c);
  if (c.isNull()) return true;
  if (c == typed) return false;
  mEdit->insert(QString(c));  // the key was changed (decimal separator of the locale)
  return true;
}
