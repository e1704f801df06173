#include "KeyFilter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

KeyFilter::KeyFilter(tKeyFilterFlags flags, QObject* parent, const tExtraChars& extra, int maxLength)
    : QObject(parent), mFlags(flags), mExtra(extra), mMaxLength(maxLength) {}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || mResending) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->text().size() != 1) return QObject::eventFilter(watched, event);  // navigation, shortcuts

  QString text;
  int cursor = 0;
  int selLength = 0;
  QLineEdit* edit = qobject_cast<QLineEdit*>(watched);
  if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->isEditable()) edit = combo->lineEdit();
  if (edit) {
    text = edit->text();
    cursor = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    selLength = static_cast<int>(edit->selectedText().size());
  } else if (!qobject_cast<QAbstractItemView*>(watched)) {
    // A table starts a fresh cell editor with the typed key: empty text, cursor at the start.
    throw eUtils(QStringLiteral("Der Sender ist nicht mit der Funktion kompatibel!"));
  }

  const QChar typed = key->text().at(0);
  QChar result = typed;
  FilterKey(text, cursor, selLength, result, mFlags, mExtra, mMaxLength);
  if (result.isNull()) return true;
  if (result == typed) return false;
  // The key was changed (upper case, decimal separator): deliver the changed key instead.
  QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString(result));
  mResending = true;
  QCoreApplication::sendEvent(watched, &changed);
  mResending = false;
  return true;
}
