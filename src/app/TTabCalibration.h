#pragma once

#include <QWidget>

#include "ui_TabCalibration.h"

// The page tabCalibration of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabCalibration : public QWidget {
  Q_OBJECT
 public:
  explicit TTabCalibration(QWidget* parent = nullptr);

  Ui::TabCalibration ui;
};
