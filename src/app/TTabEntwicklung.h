#pragma once

#include <QWidget>

#include "ui_TabEntwicklung.h"

// The page tabEntwicklung of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabEntwicklung : public QWidget {
  Q_OBJECT
 public:
  explicit TTabEntwicklung(QWidget* parent = nullptr);

  Ui::TabEntwicklung ui;
};
