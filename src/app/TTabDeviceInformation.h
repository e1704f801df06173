#pragma once

#include <QWidget>

#include "ui_TabDeviceInformation.h"

// The page tabDeviceInformation of the main window's page control; its controls are public, as the main
// window's handlers work on them.
class TTabDeviceInformation : public QWidget {
  Q_OBJECT
 public:
  explicit TTabDeviceInformation(QWidget* parent = nullptr);

  Ui::TabDeviceInformation ui;
};
