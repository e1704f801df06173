#include "dialogs/TCalibrationForm.h"

#include <QDateTime>
#include <QLocale>
#include <QScreen>

#include "calibration/CalibrationTexts.h"
#include "calibration/InputScaling.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "dialogs/TFormSimulation.h"
#include "dialogs/TReferenceKeyFilter.h"
#include "sim/Simulation.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

TCalibrationForm::TCalibrationForm(IPrompter& pPrompter, QWidget* parent)
    : QDialog(parent), mPrompter(pPrompter) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  InitStrings();
  const QDate today = QDate::currentDate();
  ui.DateTimePickerCaliDate->setDate(today.addDays(365));
  ui.DateTimePickerCaliDate->setMinimumDate(today);
  for (const tPressureUnit& unit : kPressureUnits) ui.ComboBoxUnit->addItem(QString::fromUtf8(unit.name));
  new TReferenceKeyFilter(ui.edReferenzValue);
  connect(ui.btnConfirm, &QPushButton::clicked, this, &TCalibrationForm::btnConfirmClick);
  connect(ui.btnCancel, &QPushButton::clicked, this, &TCalibrationForm::btnCancelClick);
  connect(ui.edReferenzValue, &QLineEdit::textChanged, this, &TCalibrationForm::edReferenzValueChange);
  connect(ui.ComboBoxUnit, &QComboBox::activated, this, &TCalibrationForm::ComboBoxUnitChange);
  connect(ui.SpinEditCaliCycle, &QSpinBox::valueChanged, this, &TCalibrationForm::SpinEditCaliCycleChange);
  connect(ui.btnSimulation, &QPushButton::clicked, this, [this] {
    TFormSimulation simulation(this);
    simulation.exec();
  });
  ui.btnSimulation->setVisible(sim::Simulation::instance().configured());
}

void TCalibrationForm::InitStrings() {
  setWindowTitle(T(100));
  ui.LabelKaliZyklus1->setText(T(501));
  ui.LabelKaliZyklus2->setText(T(502));
  ui.btnSimulation->setText(CalText::Text(CalText::Simulation));
}

void TCalibrationForm::Prepare(tCANopenDMU& pDMU) {
  mDMU = &pDMU;
  const tDMUType t = pDMU.DMUType();
  ui.PanelCaliCycle->setVisible(t == dtTXA || t == dtTXAV1 || t == dtM7X);
  FirstActivation();
}

void TCalibrationForm::Calibration(tCANopenDMU& pDMU) {
  Prepare(pDMU);
  adjustSize();
  setFixedSize(sizeHint());
  if (const QScreen* scr = screen()) {
    QRect r = frameGeometry();
    r.moveCenter(scr->availableGeometry().center());
    move(r.topLeft());
  }
  exec();
}

void TCalibrationForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (mDMU) FirstActivation();
}

void TCalibrationForm::FirstActivation() {
  if (mActivated) return;
  mActivated = true;
  ui.btnConfirm->setEnabled(false);
  SetComponentState(csWaitForMBA);
}

bool TCalibrationForm::ReferenceValue(double& pValue) const {
  bool ok = false;
  pValue = QLocale::system().toDouble(ui.edReferenzValue->text(), &ok);
  return ok;
}

void TCalibrationForm::ShowLimit(double pBar) {
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  ui.edReferenzValue->setText(DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, pBar),
                                                    mDMU->GetDisplayDigits(unit), QLocale::system()));
}

void TCalibrationForm::SetComponentState(tComponentState pState) {
  mActualState = pState;
  const int deviceUnit = mDMU->PhysicalUnitIsPressure() ? mDMU->PhysicalUnitIndex() : kUnitBar;
  ui.MemoHint->clear();
  switch (pState) {
    case csWaitForMBA:
      setWindowTitle(T(100));
      ui.btnConfirm->setText(T(101));
      ui.btnCancel->setText(T(102));
      for (int id = 103; id <= 108; ++id) ui.MemoHint->appendPlainText(T(id));
      ui.ComboBoxUnit->setCurrentIndex(deviceUnit);
      ShowLimit(mDMU->SpanStartInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case csWaitForMBE:
      ui.btnConfirm->setText(T(109));
      for (int id = 110; id <= 115; ++id) ui.MemoHint->appendPlainText(T(id));
      ui.ComboBoxUnit->setCurrentIndex(deviceUnit);
      ShowLimit(mDMU->SpanEndInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case csCalibrationFinished:
      ui.btnConfirm->setText(T(116));
      for (int id = 117; id <= 119; ++id) ui.MemoHint->appendPlainText(T(id));
      ui.edReferenzValue->setVisible(false);
      ui.ComboBoxUnit->setVisible(false);
      ui.btnConfirm->setEnabled(true);
      break;
  }
}

void TCalibrationForm::btnConfirmClick() {
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  double value = 0.0;
  switch (mActualState) {
    case csWaitForMBA:
      if (!ReferenceValue(value)) return;
      if (InputScaling::SendPoint1(*mDMU, mPrompter, value, unit)) SetComponentState(csWaitForMBE);
      break;
    case csWaitForMBE:
      if (!ReferenceValue(value)) return;
      if (InputScaling::SendPoint2(*mDMU, mPrompter, value, unit)) SetComponentState(csCalibrationFinished);
      break;
    case csCalibrationFinished:
      InputScaling::Finish(*mDMU, mPrompter, QDate::currentDate(), ui.DateTimePickerCaliDate->date());
      mDone = true;
      accept();
      break;
  }
}

void TCalibrationForm::btnCancelClick() {
  reject();
}

void TCalibrationForm::reject() {
  if (!mDone && mDMU) {
    mDone = true;
    InputScaling::Cancel(*mDMU, mPrompter);
  }
  QDialog::reject();
}

void TCalibrationForm::edReferenzValueChange() {
  double value = 0.0;
  ui.btnConfirm->setEnabled(ReferenceValue(value) || mActualState == csCalibrationFinished);
}

void TCalibrationForm::ComboBoxUnitChange() {
  // The range limit in the newly chosen unit, as the state's entry shows it.
  if (mActualState == csWaitForMBA)
    ShowLimit(mDMU->SpanStartInBar());
  else if (mActualState == csWaitForMBE)
    ShowLimit(mDMU->SpanEndInBar());
}

void TCalibrationForm::SpinEditCaliCycleChange() {
  ui.DateTimePickerCaliDate->setDate(QDate::currentDate().addMonths(ui.SpinEditCaliCycle->value()));
}
