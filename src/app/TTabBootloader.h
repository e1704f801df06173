#pragma once

#include <QWidget>

#include "ui_TabBootloader.h"

// The page tabBootloader of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabBootloader : public QWidget {
  Q_OBJECT
 public:
  explicit TTabBootloader(QWidget* parent = nullptr);

  Ui::TabBootloader ui;
};
