#include "dialogs/TFormSimulation.h"

#include <QDoubleSpinBox>
#include <QHeaderView>

#include "sim/Simulation.h"
#include "sim/transmitters/SimTransmitter.h"

TFormSimulation::TFormSimulation(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui.GridSimulation->setHorizontalHeaderLabels(
      {QStringLiteral("Node-ID"), QStringLiteral("Type"), QStringLiteral("Applied pressure (bar)")});
  ui.GridSimulation->verticalHeader()->setVisible(false);
  ui.GridSimulation->horizontalHeader()->setStretchLastSection(true);
  ui.GridSimulation->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(ui.btnSimRefresh, &QPushButton::clicked, this, &TFormSimulation::Refresh);
  connect(ui.btnSimClose, &QPushButton::clicked, this, &QDialog::accept);
  ui.GridSimulation->verticalHeader()->setDefaultSectionSize(24);
  resize(440, 360);
  Refresh();
}

void TFormSimulation::Refresh() {
  const auto& nodes = sim::Simulation::instance().nodes();
  ui.GridSimulation->setRowCount(static_cast<int>(nodes.size()));
  int row = 0;
  for (const auto& n : nodes) {
    ui.GridSimulation->setItem(row, 0, new QTableWidgetItem(QString::number(n->nodeId())));
    ui.GridSimulation->setItem(row, 1, new QTableWidgetItem(n->typeName()));
    if (auto* tx = dynamic_cast<sim::SimTransmitter*>(n.get())) {
      auto* edit = new QDoubleSpinBox;
      edit->setObjectName(QStringLiteral("SpinAppliedPressure%1").arg(n->nodeId()));
      edit->setRange(-1000.0, 10000.0);
      edit->setDecimals(4);
      edit->setSingleStep(0.1);
      edit->setValue(tx->appliedPressureBar());
      connect(edit, &QDoubleSpinBox::valueChanged, this,
              [tx](double bar) { tx->setAppliedPressureBar(bar); });
      ui.GridSimulation->setCellWidget(row, 2, edit);
    } else {
      ui.GridSimulation->setItem(row, 2, new QTableWidgetItem(QStringLiteral("-")));
    }
    ++row;
  }
}
