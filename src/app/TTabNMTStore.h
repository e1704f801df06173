#pragma once

#include <QWidget>

#include "ui_TabNMTStore.h"

// The page tabNMTStore of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabNMTStore : public QWidget {
  Q_OBJECT
 public:
  explicit TTabNMTStore(QWidget* parent = nullptr);

  Ui::TabNMTStore ui;
};
