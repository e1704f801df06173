#pragma once

#include <QObject>

#include "common/Utils.h"

// Applies FilterKey to the keys typed into an input field: a QLineEdit (also the cell editor of a
// QTableWidget), an editable QComboBox, or a table that starts editing with the typed key. Any other
// watched object raises eUtils.
class KeyFilter : public QObject {
  Q_OBJECT
 public:
  KeyFilter(tKeyFilterFlags flags, QObject* parent = nullptr, const tExtraChars& extra = {},
            int maxLength = 0);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  tKeyFilterFlags mFlags;
  tExtraChars mExtra;
  int mMaxLength;
  bool mResending = false;
};
