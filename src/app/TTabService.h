#pragma once

#include <QWidget>

#include "ui_TabService.h"

class tCANopenDMU;
class IPrompter;
class tJobRunner;

// The page tabService of the main window's page control (laboratory and expert mode): the start of the
// factory calibration. Its controls are public, as the main window's captions work on them.
class TTabService : public QWidget {
  Q_OBJECT
 public:
  explicit TTabService(QWidget* parent = nullptr);

  // The device, prompter and jobs of the main window, for the page's handler.
  void Attach(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs);
  // Opens the factory calibration dialog once it has read the type plate; the button stays disabled
  // until the dialog has closed.
  void ButtonStartFactoryCalibrationClick();

  Ui::TabService ui;

 private:
  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
  tJobRunner* mJobs = nullptr;
};
