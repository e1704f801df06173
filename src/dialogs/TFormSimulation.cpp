/*
 * Lists the simulated nodes in a table and lets the user set their pressure, inject faults and
 * cycle their power. Refresh builds each row with its own widgets, whose handlers carry the node
 * ID or node pointer and act directly on the simulation. PowerCycle and ApplyFault look the node
 * up again by its ID and report in LabelSimStatus. The bus thread works on the same nodes, so each
 * access takes the lock from LockSimulation first. The table is a snapshot: apart from the state
 * cell that PowerCycle updates, it changes only with Refresh.
 */
#include "dialogs/TFormSimulation.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <stdexcept>

#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"
#include "sim/Simulation.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

TFormSimulation::TFormSimulation(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui.GridSimulation->setColumnCount(colCount);
  ui.GridSimulation->verticalHeader()->setVisible(false);
  ui.GridSimulation->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ui.GridSimulation->verticalHeader()->setDefaultSectionSize(28);
  connect(ui.btnSimRefresh, &QPushButton::clicked, this, &TFormSimulation::Refresh);
  connect(ui.btnSimClose, &QPushButton::clicked, this, &QDialog::accept);
  InitStrings();
  // Needs the column count set above, since Refresh places items and widgets by column.
  Refresh();
  resize(760, 380);
}

void TFormSimulation::InitStrings() {
  setWindowTitle(T(1010));
  ui.LabelSimulation->setText(T(1011));
  ui.GridSimulation->setHorizontalHeaderLabels({T(1012), T(1013), T(1014), T(1015), T(1016), QString()});
  ui.btnSimRefresh->setText(T(1018));
  ui.btnSimClose->setText(T(1019));
}

QStringList TFormSimulation::FaultOptions() {
  // Each entry is an option name, with a value after "=" where it takes one; ApplyFault splits it
  // there. Entries must stay in this form, because the list text itself is passed on.
  return {QStringLiteral("silent"),
          QStringLiteral("late=300"),
          QStringLiteral("abort=0x08000000"),
          QStringLiteral("foreign=9"),
          QStringLiteral("noise"),
          QStringLiteral("babble"),
          QStringLiteral("bootsilent=0x400"),
          QStringLiteral("bootcorrupt=0x203"),
          QStringLiteral("bootpause=0x1000:300")};
}

// The name the rest of the program gives a simulated type (the search list, the information box); the
// simulation's own names ("TXB", "M7X", ...) are for its DEVICES list.
QString TFormSimulation::TypeText(const QString& pSimType) {
  static const struct {
    const char* sim;
    tDMUType type;
  } kTypes[] = {{"TXA", dtTXA},
                {"TXAV1", dtTXAV1},
                {"TXB", dtTXB},
                {"CRV5", dtCRV_CAN},
                {"M7X", dtM7X},
                {"5100", dt5100},
                {"5200", dt5200},
                {"6400", dt6400_CAN},
                {"CRVJ1939", dtCRV_J1939},
                {"6400J1939", dt6400_J1939}};
  // A linear search by exact, case-sensitive name. A type missing from the table is shown under
  // its simulation name, so a new simulated type still gets a readable cell.
  for (const auto& t : kTypes)
    if (pSimType == QLatin1String(t.sim)) return DMUTypeName(t.type);
  return pSimType;
}

QString TFormSimulation::StateText(sim::SimCanOpenNode& pNode) {
  return pNode.bootloader().running() ? T(1021) : T(1020);
}

// The simulation runs on the bus thread: every look at it or change holds its lock (briefly: the bus
// thread holds it only while it reads or writes a frame).
std::unique_lock<std::recursive_mutex> TFormSimulation::LockSimulation() {
  // The caller must keep the result in a named variable: the lock is released when that object is
  // destroyed. The mutex is recursive, so a handler that runs while its own thread already holds
  // the lock does not block itself.
  return std::unique_lock(sim::Simulation::instance().bus().mutex());
}

void TFormSimulation::Refresh() {
  const auto lock = LockSimulation();
  const auto& nodes = sim::Simulation::instance().nodes();
  // Surplus rows are dropped here; in the remaining ones setItem and setCellWidget replace what an
  // earlier Refresh put there.
  ui.GridSimulation->setRowCount(static_cast<int>(nodes.size()));
  int row = 0;
  for (const auto& n : nodes) {
    const int id = n->nodeId();
    ui.GridSimulation->setItem(row, colNode, new QTableWidgetItem(QString::number(id)));
    ui.GridSimulation->setItem(row, colType, new QTableWidgetItem(TypeText(n->typeName())));
    // Only transmitters have an applied pressure; another kind of node gets a "-" in this column.
    if (auto* tx = dynamic_cast<sim::SimTransmitter*>(n.get())) {
      auto* edit = new QDoubleSpinBox;
      // keyPressEvent reads the node ID back from this name: "SpinAppliedPressure5" gives "5".
      // Change prefix and reader together.
      edit->setObjectName(QStringLiteral("SpinAppliedPressure%1").arg(id));
      // Range and decimals come before setValue, because the spin box clamps and rounds to the
      // limits in force: with Qt's defaults, 250.1234 would turn into 99.99.
      edit->setRange(-1000.0, 10000.0);
      edit->setDecimals(4);
      edit->setSingleStep(0.1);
      edit->setValue(tx->appliedPressureBar());
      // Connected after setValue, so filling the row does not write the pressure back. The handler
      // holds the plain node pointer, so the node has to outlive this row's spin box.
      connect(edit, &QDoubleSpinBox::valueChanged, this, [tx](double bar) {
        const auto lock = LockSimulation();
        tx->setAppliedPressureBar(bar);
      });
      ui.GridSimulation->setCellWidget(row, colPressure, edit);
    } else {
      ui.GridSimulation->setItem(row, colPressure, new QTableWidgetItem(QStringLiteral("-")));
    }
    ui.GridSimulation->setItem(row, colState, new QTableWidgetItem(StateText(*n)));

    // An editable list: the usual faults to pick, any option of the DEVICES list to type.
    auto* fault = new QComboBox;
    fault->setObjectName(QStringLiteral("cbFault%1").arg(id));
    fault->setEditable(true);
    // Typed text is not added to the list, so index 0 stays the "no fault" entry that the handler
    // below relies on.
    fault->setInsertPolicy(QComboBox::NoInsert);
    fault->addItem(T(1022));
    fault->addItems(FaultOptions());
    // activated fires for a choice by the user, not for changes made by code. Index 0 is passed as
    // an empty option, which clears the faults.
    connect(fault, &QComboBox::activated, this, [this, id, fault](int index) {
      ApplyFault(id, index == 0 ? QString() : fault->itemText(index));
    });
    // Typed options arrive here on Enter. The "no fault" text and an emptied field both become an
    // empty option and clear the faults.
    connect(fault->lineEdit(), &QLineEdit::returnPressed, this, [this, id, fault] {
      const QString text = fault->currentText().trimmed();
      ApplyFault(id, text == T(1022) ? QString() : text);
    });
    ui.GridSimulation->setCellWidget(row, colFault, fault);

    auto* power = new QPushButton(T(1017));
    power->setObjectName(QStringLiteral("btnPowerCycle%1").arg(id));
    power->setAutoDefault(false);
    connect(power, &QPushButton::clicked, this, [this, id] { PowerCycle(id); });
    ui.GridSimulation->setCellWidget(row, colPower, power);
    ++row;
  }
  ui.GridSimulation->resizeColumnsToContents();
  ui.GridSimulation->horizontalHeader()->setSectionResizeMode(colFault, QHeaderView::Stretch);
}

// Enter belongs to the field that has focus: a pressure or a typed fault is applied there (and said),
// and the window stays open. Only a focused button takes Enter as its click.
void TFormSimulation::keyPressEvent(QKeyEvent* pEvent) {
  const bool enter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
  // Enter on a focused button and all other keys, Escape included, keep the normal dialog
  // handling.
  if (!enter || qobject_cast<QPushButton*>(focusWidget())) {
    QDialog::keyPressEvent(pEvent);
    return;
  }
  // The pressure was already applied by valueChanged; this only confirms it in the status line.
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(focusWidget())) {
    const QString prefix = QStringLiteral("SpinAppliedPressure");
    if (spin->objectName().startsWith(prefix))
      ui.LabelSimStatus->setText(
          T(2703).arg(spin->objectName().mid(prefix.size()), QLocale().toString(spin->value(), 'f', 4)));
  }
  // Accepting the event without calling the base class keeps QDialog from clicking a default
  // button.
  pEvent->accept();
}

void TFormSimulation::PowerCycle(int pNodeId) {
  const auto lock = LockSimulation();
  sim::SimCanOpenNode* node = sim::Simulation::instance().node(static_cast<uint8_t>(pNodeId));
  if (!node) return;
  node->powerCycle();
  // The row is found by its node ID, since the handler knows only the ID. The state is read again
  // after the cycle, as a node may have left its bootloader.
  for (int row = 0; row < ui.GridSimulation->rowCount(); ++row)
    if (ui.GridSimulation->item(row, colNode)->text().toInt() == pNodeId)
      ui.GridSimulation->item(row, colState)->setText(StateText(*node));
  ui.LabelSimStatus->setText(T(1026).arg(pNodeId));
}

bool TFormSimulation::ApplyFault(int pNodeId, const QString& pOption) {
  const auto lock = LockSimulation();
  sim::SimCanOpenNode* node = sim::Simulation::instance().node(static_cast<uint8_t>(pNodeId));
  if (!node) return false;
  // Application and bootloader keep separate fault sets, so both are reset. An option that is not
  // empty is applied without this reset.
  if (pOption.isEmpty()) {
    node->faults() = {};
    node->bootloader().faults() = {};
    ui.LabelSimStatus->setText(T(1031).arg(pNodeId));
    return true;
  }
  // Splits at the first "=" only: "bootpause=0x1000:300" gives "bootpause" and "0x1000:300", while
  // "silent" gives the name and an empty value.
  const qsizetype eq = pOption.indexOf(QLatin1Char('='));
  bool ok = false;
  // A value that makes the node throw is reported like an unknown option instead of leaving the
  // slot as an exception.
  try {
    ok = node->applyCommonOption(eq < 0 ? pOption : pOption.left(eq),
                                 eq < 0 ? QString() : pOption.mid(eq + 1));
  } catch (const std::exception&) {
    ok = false;
  }
  ui.LabelSimStatus->setText((ok ? T(1024) : T(1025)).arg(pNodeId).arg(pOption));
  return ok;
}
