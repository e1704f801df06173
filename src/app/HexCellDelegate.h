#pragma once

#include <QStyledItemDelegate>

#include "KeyFilter.h"

// Key filter of a hexadecimal grid cell: every typed key except Enter passes through FilterKey with
// kfHex, kfUpperCase and kfMaxLength (two characters). Installed on the grid, where a typed key starts
// editing, and on each cell editor the grid opens.
class HexCellKeyFilter : public KeyFilter {
  Q_OBJECT
 public:
  explicit HexCellKeyFilter(QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens cell editors that take at most two hexadecimal digits.
class HexCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit HexCellDelegate(QObject* parent = nullptr);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 private:
  HexCellKeyFilter* mFilter;
};
