#include "TTabDeviceInformation.h"

#include <QLocale>
#include <QTimer>

#include "common/IPrompter.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"

namespace {
const QString kNoValue = QStringLiteral("- - - -");
}  // namespace

TTabDeviceInformation::TTabDeviceInformation(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}

void TTabDeviceInformation::Setup(tCANopenDMU& pDMU, IPrompter& pPrompter,
                                  QTimer& pTimerCyclicPressureValue) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  mTimer = &pTimerCyclicPressureValue;
  connect(ui.btnReadPressureValue, &QPushButton::clicked, this,
          &TTabDeviceInformation::btnReadPressureValueClick);
  connect(ui.ComboBoxUnitPressureValue, &QComboBox::activated, this,
          &TTabDeviceInformation::ComboBoxUnitPressureValueChange);
  connect(mTimer, &QTimer::timeout, this, &TTabDeviceInformation::TimerCyclicPressureValueTimer);
}

QString TTabDeviceInformation::PressureText(double pBar) const {
  // A device that measures a force or a mass selects no pressure unit: its values show in its own unit.
  const int selected = ui.ComboBoxUnitPressureValue->currentIndex();
  const uint8_t unit = uint8_t(selected >= 0 ? selected : mDMU->PhysicalUnitIndex());
  return DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, pBar), mDMU->GetDisplayDigits(unit),
                               QLocale::system());
}

QString TTabDeviceInformation::ReadAndShow() {
  double value = 0.0;
  uint32_t err = 0;
  const uint8_t rc = mDMU->GetPressureValueInBar(value, err);
  if (rc == SDO_OK) {
    mDMU->setPressureValueInBar(value);
    ui.PanelPressureValue->setText(PressureText(value));
    return {};
  }
  // The value slot of a failed read holds no pressure (after an abort it holds the abort code).
  ui.PanelPressureValue->setText(kNoValue);
  if (rc == SDO_ABORT) return tCANopenPEAK::DecodeSDOAbortCode(mDMU->LastAnswerData());
  if (rc == SDO_DRIVER_ERROR) return tCANopenPEAK::DecodePEAKError(err);
  return QStringLiteral("Timeout");
}

void TTabDeviceInformation::btnReadPressureValueClick() {
  ui.btnReadPressureValue->setEnabled(false);
  const QString failure = ReadAndShow();
  if (!failure.isEmpty()) mPrompter->error(failure);
  ui.btnReadPressureValue->setEnabled(true);
}

void TTabDeviceInformation::ComboBoxUnitPressureValueChange() {
  ui.PanelPressureValue->setText(kNoValue);
}

void TTabDeviceInformation::TimerCyclicPressureValueTimer() {
  if (tCANopenPEAK::BusBusy()) return;
  const QString failure = ReadAndShow();
  if (failure.isEmpty()) return;
  // Cyclic reading ends before the message shows, so that no tick runs while the box is open.
  mTimer->stop();
  ui.btnReadPressureValue->setEnabled(true);
  ui.CheckBoxCyclicPressureValue->setChecked(false);
  ui.PanelPressureValue->setText(kNoValue);
  mPrompter->error(failure);
}
