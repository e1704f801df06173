#include "TTabDeviceSettings.h"

#include <QLocale>

#include "TMainWindowForm.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

TTabDeviceSettings::TTabDeviceSettings(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  // Designed disabled: the connect enables them for the types that have a filter.
  ui.CheckBoxFilterTXAEin->setEnabled(false);
  ui.ComboBoxGrenzfrequenz->setEnabled(false);
  ui.ButtonSaveFilterTXA->setEnabled(false);
}

void TTabDeviceSettings::Setup(TMainWindowForm& pWindow, tCANopenDMU& pDMU, IPrompter& pPrompter) {
  mWindow = &pWindow;
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  connect(ui.SpinEditNewNodeID, &QSpinBox::textChanged, this, &TTabDeviceSettings::SpinEditNewNodeIDChange);
  connect(ui.cbNewBitrate, &QComboBox::activated, this, &TTabDeviceSettings::cbNewBitrateChange);
  connect(ui.btnSaveDeviceSettings, &QPushButton::clicked, this,
          &TTabDeviceSettings::btnSaveDeviceSettingsClick);
  connect(ui.CheckBoxFilterTXAEin, &QCheckBox::clicked, this, &TTabDeviceSettings::CheckBoxFilterTXAEinClick);
  connect(ui.ComboBoxGrenzfrequenz, &QComboBox::activated, this,
          &TTabDeviceSettings::ComboBoxGrenzfrequenzChange);
  connect(ui.ButtonSaveFilterTXA, &QPushButton::clicked, this, &TTabDeviceSettings::ButtonSaveFilterTXAClick);
  for (QRadioButton* r : {ui.RadioButtonTransSync, ui.RadioButtonTransCycl, ui.RadioButtonTransRemote})
    connect(r, &QRadioButton::toggled, this, &TTabDeviceSettings::RadioButtonTansPDOClick);
  connect(ui.ButtonSaveTransPDO, &QPushButton::clicked, this, &TTabDeviceSettings::ButtonSaveTransPDOClick);
  RadioButtonTansPDOClick();
}

void TTabDeviceSettings::ShowProgrammingFailed(uint8_t pResult, uint32_t pCAN_ERR) {
  QString text = T(142);
  if (pResult == SDO_ABORT || pResult == SDO_TIMEOUT || (pResult == SDO_DRIVER_ERROR && pCAN_ERR != 0))
    text += QLatin1Char('\n') + mDMU->DecodeErrorMessage(pResult, mDMU->LastAnswerData(), pCAN_ERR);
  mPrompter->error(text);
}

// ---- Node ID and bit rate ----

void TTabDeviceSettings::SpinEditNewNodeIDChange() {
  bool number = false;
  ui.SpinEditNewNodeID->cleanText().toInt(&number);
  ui.btnSaveDeviceSettings->setEnabled(number);
}

void TTabDeviceSettings::cbNewBitrateChange() {
  ui.btnSaveDeviceSettings->setEnabled(true);
}

void TTabDeviceSettings::btnSaveDeviceSettingsClick() {
  if (mPrompter->message(IPrompter::Kind::Information, T(141), IPrompter::Ok | IPrompter::Cancel) !=
      IPrompter::Ok) {
    ui.SpinEditNewNodeID->setValue(mDMU->mNodeID);
    ui.cbNewBitrate->setCurrentIndex(mDMU->mBitrate);
    return;
  }
  const auto nodeId = static_cast<uint8_t>(ui.SpinEditNewNodeID->value());
  const auto bitrate = static_cast<uint8_t>(ui.cbNewBitrate->currentIndex());
  auto& bar = mWindow->ui;
  if (nodeId == bar.SpinEditNodeID->value() && bitrate == bar.cbBaudrate->currentIndex()) return;

  uint8_t rc = mDMU->SetNodeID(nodeId);
  if (rc != SDO_OK) return ShowProgrammingFailed(rc, 0);
  bar.SpinEditNodeID->setValue(nodeId);
  rc = mDMU->SetBitRate(bitrate);
  if (rc != SDO_OK) return ShowProgrammingFailed(rc, 0);
  if (mDMU->DMUType() == dtM7X) {
    uint32_t err = 0;
    if (mDMU->StoreParameters(err) != SDO_OK) mPrompter->information(T(147));
  }
  if (mDMU->ResetNode() != 0) {
    mPrompter->error(T(144));
    return;
  }
  const uint8_t busBitrate = mDMU->mBitrate;
  mWindow->btnNodeDisconnectClick();
  if (bitrate != busBitrate) {
    if (mPrompter->message(IPrompter::Kind::Information, T(143), IPrompter::Ok | IPrompter::Cancel) !=
        IPrompter::Ok)
      return;
    mWindow->btnCAN_CloseClick();
    bar.cbBaudrate->setCurrentIndex(bitrate);
    mWindow->cbBaudrateChange();  // the next start opens the adapter at the new bit rate too
  }
  mPrompter->information(T(1205).arg(nodeId));
}

// ---- Filter ----

void TTabDeviceSettings::CheckBoxFilterTXAEinClick() {
  ui.ButtonSaveFilterTXA->setEnabled(true);
}

void TTabDeviceSettings::ComboBoxGrenzfrequenzChange() {
  ui.ButtonSaveFilterTXA->setEnabled(true);
}

void TTabDeviceSettings::ButtonSaveFilterTXAClick() {
  // Without a cut-off frequency the filter type alone would be written: refuse before anything is sent.
  if (ui.ComboBoxGrenzfrequenz->currentIndex() < 0) {
    mPrompter->error(T(1201));
    return;
  }
  if (mPrompter->message(IPrompter::Kind::Confirmation, T(56), IPrompter::Yes | IPrompter::Cancel) !=
      IPrompter::Yes)
    return;
  uint32_t err = 0;
  uint8_t rc = mDMU->SetFilterType(ui.CheckBoxFilterTXAEin->isChecked() ? 100 : 0, err);
  if (rc != SDO_OK) return ShowProgrammingFailed(rc, err);
  bool ok = false;
  const float cutoff = QLocale::system().toFloat(ui.ComboBoxGrenzfrequenz->currentText(), &ok);
  if (!ok) throw eSendaro(DeviceCoding::RangeErrorText());
  rc = mDMU->SetFilterConstantTXA(cutoff, err);
  if (rc != SDO_OK) return ShowProgrammingFailed(rc, err);
  mPrompter->information(T(1203));
}

// ---- PDO transmission ----

void TTabDeviceSettings::RadioButtonTansPDOClick() {
  ui.SpinEditTransSync->setEnabled(ui.RadioButtonTransSync->isChecked());
  ui.SpinEditEventTimer->setEnabled(ui.RadioButtonTransCycl->isChecked());
  ui.LabelEventTimer->setEnabled(ui.RadioButtonTransCycl->isChecked());
}

void TTabDeviceSettings::ButtonSaveTransPDOClick() {
  if (mPrompter->message(IPrompter::Kind::Confirmation, T(62), IPrompter::Yes | IPrompter::Cancel) !=
      IPrompter::Yes)
    return;
  const tDMUType type = mDMU->DMUType();
  const int64_t eventTimer = int64_t(ui.SpinEditEventTimer->value()) * (type == dtTXA ? 10 : 1);
  if (eventTimer > 0xFFFF) throw eSendaro(DeviceCoding::RangeErrorText());
  uint32_t err = 0;
  uint8_t rc = mDMU->SetEventTimer(uint16_t(eventTimer), err);
  if (rc != SDO_OK) return ShowProgrammingFailed(rc, err);

  uint8_t transmission = 0;
  if (ui.RadioButtonTransSync->isChecked()) transmission = uint8_t(ui.SpinEditTransSync->value());
  if (ui.RadioButtonTransCycl->isChecked()) transmission = 254;
  if (ui.RadioButtonTransRemote->isChecked()) transmission = 253;
  rc = mDMU->SetTransmissionType(transmission, err);
  if (rc != SDO_OK) return ShowProgrammingFailed(rc, err);

  if (IsTXBFamily(type) || type == dtM7X) {
    rc = mDMU->SetAutoOperational(ui.CheckBoxAutoOp->isChecked(), err);
    if (rc != SDO_OK) return ShowProgrammingFailed(rc, err);
  }
  if (mDMU->StoreParameters(err) != SDO_OK) {
    mPrompter->information(T(147));
    return;
  }
  if (mDMU->ResetNode() != 0) {
    mPrompter->error(T(144));
    return;
  }
  mPrompter->information(T(146));
}
