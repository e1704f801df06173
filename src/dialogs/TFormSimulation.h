#pragma once

#include <QDialog>
#include <mutex>

#include "ui_TFormSimulation.h"

namespace sim {
class SimCanOpenNode;
}

// The simulation window (sim channel only): the simulated devices with their node IDs, types and
// states (application or bootloader), the pressure applied to each, a fault for each (the options of
// the DEVICES list and of the bus server's "fault" line), and a power cycle for each, as the bus
// server's "reset NODE" line: a device left in its bootloader after a firmware update starts its new
// application only after one.
class TFormSimulation : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSimulation(QWidget* parent = nullptr);

  // Columns of GridSimulation.
  enum Column { colNode, colType, colPressure, colState, colFault, colPower, colCount };

  // Rebuilds the list from the simulation.
  void Refresh();
  // Switches a node off and on again.
  void PowerCycle(int pNodeId);
  // Applies a fault option ("silent", "late=300", ...) to a node; the first item, "no fault", clears
  // every fault. False (and a line in LabelSimStatus) for an option the node does not know.
  bool ApplyFault(int pNodeId, const QString& pOption);

  // The fault options offered in each row after "no fault".
  static QStringList FaultOptions();

  Ui::TFormSimulation ui;

 protected:
  void keyPressEvent(QKeyEvent* pEvent) override;

 private:
  void InitStrings();
  static QString StateText(sim::SimCanOpenNode& pNode);
  static QString TypeText(const QString& pSimType);
  static std::unique_lock<std::recursive_mutex> LockSimulation();
};
