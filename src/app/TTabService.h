#pragma once

#include <QWidget>

#include "ui_TabService.h"

// The page tabService of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabService : public QWidget {
  Q_OBJECT
 public:
  explicit TTabService(QWidget* parent = nullptr);

  Ui::TabService ui;
};
