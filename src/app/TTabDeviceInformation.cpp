#include "TTabDeviceInformation.h"

#include <QLocale>
#include <QTimer>

#include "common/IPrompter.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"

namespace {
const QString kNoValue = QStringLiteral("- - - -");
}  // namespace

TTabDeviceInformation::TTabDeviceInformation(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}

void TTabDeviceInformation::Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                                  QTimer& pTimerCyclicPressureValue) {
  mDMU = &pDMU;
  mJobs = &pJobs;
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

void TTabDeviceInformation::ReadAndShow(const std::function<void(const QString&)>& pAfter) {
  struct Reading {
    uint8_t rc = 0;
    double value = 0.0;
    uint32_t err = 0;
    uint32_t abortCode = 0;
  };
  auto r = std::make_shared<Reading>();
  auto work = [this, r] {
    r->rc = mDMU->GetPressureValueInBar(r->value, r->err);
    if (r->rc == SDO_OK) mDMU->setPressureValueInBar(r->value);
    r->abortCode = mDMU->LastAnswerData();
  };
  auto done = [this, r, pAfter] {
    if (r->rc == SDO_DRIVER_ERROR && r->err == CAN_ERR_CANCELLED) {
      pAfter({});
      return;
    }
    if (r->rc == SDO_OK) {
      ui.PanelPressureValue->setText(PressureText(r->value));
      pAfter({});
      return;
    }
    // The value slot of a failed read holds no pressure (after an abort it holds the abort code).
    ui.PanelPressureValue->setText(kNoValue);
    if (r->rc == SDO_ABORT)
      pAfter(tCANopenPEAK::DecodeSDOAbortCode(r->abortCode));
    else if (r->rc == SDO_DRIVER_ERROR)
      pAfter(tCANopenPEAK::DecodePEAKError(r->err));
    else
      pAfter(QStringLiteral("Timeout"));
  };
  // A tick waits behind a running job instead of being skipped; it is queued once at most.
  if (mTimer->isActive() && ui.CheckBoxCyclicPressureValue->isChecked())
    mJobs->postTick(QStringLiteral("pressure"), this, work, done);
  else
    mJobs->post(this, work, done);
}

void TTabDeviceInformation::btnReadPressureValueClick() {
  ui.btnReadPressureValue->setEnabled(false);
  ReadAndShow([this](const QString& failure) {
    if (!failure.isEmpty()) mPrompter->error(failure);
    ui.btnReadPressureValue->setEnabled(!ui.CheckBoxCyclicPressureValue->isChecked());
  });
}

void TTabDeviceInformation::ComboBoxUnitPressureValueChange() {
  ui.PanelPressureValue->setText(kNoValue);
}

void TTabDeviceInformation::TimerCyclicPressureValueTimer() {
  ReadAndShow([this](const QString& failure) {
    if (failure.isEmpty() || !mTimer->isActive()) return;
    // Cyclic reading ends before the message shows, so that no tick runs while the box is open.
    mTimer->stop();
    ui.btnReadPressureValue->setEnabled(true);
    ui.CheckBoxCyclicPressureValue->setChecked(false);
    ui.PanelPressureValue->setText(kNoValue);
    mPrompter->error(failure);
  });
}
