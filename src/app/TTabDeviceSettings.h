#pragma once

#include <QWidget>

#include "ui_TabDeviceSettings.h"

// The page tabDeviceSettings of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabDeviceSettings : public QWidget {
  Q_OBJECT
 public:
  explicit TTabDeviceSettings(QWidget* parent = nullptr);

  Ui::TabDeviceSettings ui;
};
