#pragma once

#include <QDialog>

#include "ui_TFormSimulation.h"

// The simulation window (sim channel only): the simulated transmitters with their node IDs and
// types, and the pressure applied to each, which can be changed here.
class TFormSimulation : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSimulation(QWidget* parent = nullptr);

  // Rebuilds the list from the simulation.
  void Refresh();

  Ui::TFormSimulation ui;
};
