#include "TTabCalibration.h"

#include <QLocale>
#include <QShowEvent>

#include "KeyFilter.h"
#include "calibration/CalibrationDates.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/InputOffset.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "dialogs/TCalibrationForm.h"

TTabCalibration::TTabCalibration(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  ui.EditBoxZeroOffset->installEventFilter(new KeyFilter(kfMinus | kfDecimal, this));
  connect(ui.RadioGroupCaliMethod_0, &QRadioButton::toggled, this,
          &TTabCalibration::RadioGroupCaliMethodClick);
  connect(ui.btnReadZeroOffset, &QPushButton::clicked, this, &TTabCalibration::btnReadZeroOffsetClick);
  connect(ui.btnWriteZeroOffset, &QPushButton::clicked, this, &TTabCalibration::btnWriteZeroOffsetClick);
  connect(ui.btnAutoZero, &QPushButton::clicked, this, &TTabCalibration::btnAutoZeroClick);
  connect(ui.EditBoxZeroOffset, &QLineEdit::textChanged, this, &TTabCalibration::EditBoxZeroOffsetChange);
  connect(ui.btnStartCalibration, &QPushButton::clicked, this, &TTabCalibration::btnCalibrationClick);
  connect(ui.btnReadCalibrationDate, &QPushButton::clicked, this,
          &TTabCalibration::btnReadCalibrationDateClick);
  connect(ui.btnWriteCalibrationDate, &QPushButton::clicked, this,
          &TTabCalibration::btnWriteCalibrationDateClick);
  ui.btnWriteZeroOffset->setEnabled(false);
  RadioGroupCaliMethodClick();
}

void TTabCalibration::Attach(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
}

void TTabCalibration::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the task bar shows its pages again: only a page change counts.
  if (event->spontaneous() || !mDMU || mDMU->DMUType() == dtNoDMU) return;
  try {
    tabCalibrationShow();
  } catch (const eSendaro& e) {
    mPrompter->error(e.message());  // a type without dates: the group stays hidden
  }
}

uint8_t TTabCalibration::SelectedUnit() const {
  const int unit = ui.ComboBoxUnitCalibration->currentIndex();
  return uint8_t(unit < 0 ? kUnitBar : unit);
}

void TTabCalibration::RadioGroupCaliMethodClick() {
  const bool offset = ui.RadioGroupCaliMethod_0->isChecked();
  ui.GroupBoxZeroOffset->setVisible(offset);
  ui.GroupBoxInputScaling->setVisible(!offset);
}

void TTabCalibration::btnReadZeroOffsetClick() {
  const uint8_t unit = SelectedUnit();
  double value = 0.0;
  if (!InputOffset::Read(*mDMU, *mPrompter, unit, value)) {
    ui.EditBoxZeroOffset->setText(QStringLiteral("- - - -"));
    return;
  }
  ui.EditBoxZeroOffset->setText(
      DeviceInfo::FixedText(value, mDMU->GetDisplayDigits(unit), QLocale::system()));
}

void TTabCalibration::EditBoxZeroOffsetChange() {
  bool ok = false;
  QLocale::system().toDouble(ui.EditBoxZeroOffset->text(), &ok);
  ui.btnWriteZeroOffset->setEnabled(ok);
}

void TTabCalibration::btnWriteZeroOffsetClick() {
  bool ok = false;
  const QString text = ui.EditBoxZeroOffset->text();
  const double value = QLocale::system().toDouble(text, &ok);
  if (!ok) {
    mPrompter->error(CalText::Text(1447).arg(text));
    return;
  }
  InputOffset::Write(*mDMU, *mPrompter, value, SelectedUnit());
}

void TTabCalibration::btnAutoZeroClick() {
  InputOffset::Autozero(*mDMU, *mPrompter);
}

void TTabCalibration::btnCalibrationClick() {
  mPrompter->information(ResourceHandler.getResourceString(154));
  TCalibrationForm dialog(*mPrompter, window());
  dialog.Calibration(*mDMU);
}

void TTabCalibration::tabCalibrationShow() {
  const tDMUType t = mDMU->DMUType();
  for (QWidget* w :
       {static_cast<QWidget*>(ui.GroupBoxCalibrationDate), static_cast<QWidget*>(ui.dtpNextCalDate),
        static_cast<QWidget*>(ui.lblNextCalDateNew), static_cast<QWidget*>(ui.lblNextCalibrationDate),
        static_cast<QWidget*>(ui.dtpNextCalibrationDateDMU)})
    w->setVisible(true);
  QDateEdit* pickers[] = {ui.dtpLastCalDate, ui.dtpNextCalDate, ui.dtpLastCalibrationDateDMU,
                          ui.dtpNextCalibrationDateDMU};
  if (IsTXAFamily(t)) {
    for (QDateEdit* p : pickers) p->setDisplayFormat(QStringLiteral("MM.yyyy"));
  } else if (IsTXBFamily(t)) {
    ui.dtpLastCalDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    ui.dtpLastCalibrationDateDMU->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    for (QWidget* w :
         {static_cast<QWidget*>(ui.dtpNextCalDate), static_cast<QWidget*>(ui.dtpNextCalibrationDateDMU),
          static_cast<QWidget*>(ui.lblNextCalDateNew), static_cast<QWidget*>(ui.lblNextCalibrationDate)})
      w->setVisible(false);
  } else if (t == dtM7X) {
    for (QDateEdit* p : pickers) p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  } else {
    ui.GroupBoxCalibrationDate->setVisible(false);
  }
  btnReadCalibrationDateClick();
}

void TTabCalibration::btnReadCalibrationDateClick() {
  QDate last, next;
  CalibrationDates::Read(*mDMU, *mPrompter, last, next);
  ui.dtpLastCalibrationDateDMU->setDate(last);
  ui.dtpNextCalibrationDateDMU->setDate(next);
}

void TTabCalibration::btnWriteCalibrationDateClick() {
  if (CalibrationDates::Write(*mDMU, *mPrompter, ui.dtpLastCalDate->date(), ui.dtpNextCalDate->date()))
    mPrompter->information(CalText::Text(CalText::DateWritten));
  btnReadCalibrationDateClick();
}
