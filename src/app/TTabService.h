#pragma once

#include <QWidget>

#include "ui_TabService.h"

class tCANopenDMU;
class IPrompter;

// The page tabService of the main window's page control (laboratory and expert mode): the start of the
// factory calibration. Its controls are public, as the main window's captions work on them.
class TTabService : public QWidget {
  Q_OBJECT
 public:
  explicit TTabService(QWidget* parent = nullptr);

  // The device and prompter of the main window, for the page's handler.
  void Attach(tCANopenDMU& pDMU, IPrompter& pPrompter);
  void ButtonStartFactoryCalibrationClick();

  Ui::TabService ui;

 private:
  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
};
