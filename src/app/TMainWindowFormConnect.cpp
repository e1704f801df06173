// Node connection, device information and the device search.
#include <QLocale>

#include "TJobProgress.h"
#include "TMainWindowForm.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tPathes.h"
#include "device/DMUTypes.h"
#include "device/DeviceErrorText.h"
#include "device/DeviceInfo.h"
#include "dialogs/TFormSlaveSuchen.h"
#include "tDeviceFailureText.h"

// The state drops to csWaitForNodeConnect before the job is posted, so each failure branch of the
// completion can just return: the window already stands where a failed or cancelled connect leaves
// it. Only a successful one raises it to csNodeConnected.
void TMainWindowForm::btnNodeConnectClick() {
  SetComponentState(csWaitForNodeConnect);
  // Read once and captured by value, so the job and its error texts name the same node even if the
  // spin box changes meanwhile.
  const auto nodeId = static_cast<uint8_t>(ui.SpinEditNodeID->value());
  mDMU->setAccessCodes(tAccessCodes::FromSettings(Pathes.MainSettingsFile()));
  struct Outcome {
    bool connected = false;
    uint32_t canErr = 0;
  };
  // Both lambdas outlive this function, so they share the result through a shared_ptr: the job
  // writes it, the completion reads it.
  auto o = std::make_shared<Outcome>();
  jobProgress->Begin(ResourceHandler.getResourceString(856).arg(nodeId));
  // The completion runs before any other job: the device object holds what this connect read.
  mJobs->post(
      this, [this, o, nodeId] { o->connected = mDMU->Connect(nodeId, o->canErr, mPrompter); },
      [this, o, nodeId] {
        if (!o->connected) {
          // A cancelled connect ends without a message.
          if (o->canErr == CAN_ERR_CANCELLED) return;
          if (mDMU->DMUType() == dtUnknown)
            mPrompter.information(ResourceHandler.getResourceString(139));
          else if (mDMU->IdentifyResult() == SDO_ABORT)  // the node answered, but not who it is
            ShowDeviceError(mPrompter, SDO_ABORT, mDMU->IdentifyAbortCode(), 0, nodeId);
          else
            mPrompter.error(tDeviceFailureText::ConnectFailed(nodeId, ui.cbBaudrate->currentText(), o->canErr,
                                                              mDMU->LastAnswerData()));
          return;
        }
        ui.PageControl->setCurrentWidget(tabDeviceInformation);
        SetComponentState(csNodeConnected);
        ShowConnectedDevice();
        // The first tab's first step has the keyboard: Space or Enter reads the pressure.
        FocusWhenIdle(tabDeviceInformation->ui.btnReadPressureValue);
      });
}

// Relies on the values the connect has just put into mDMU, so it belongs after a successful
// Connect.
void TMainWindowForm::ShowConnectedDevice() {
  auto& di = tabDeviceInformation->ui;
  di.reDeviceInformation->clear();
  di.PanelPressureValue->setText(QStringLiteral("- - - -"));

  const QLocale locale = QLocale::system();
  QStringList lines = DeviceInfo::Lines(*mDMU, locale);
  // takeFirst needs a non-empty list and removes the line, so the loop below doesn't append it
  // again. Splitting it off puts the message for dtTXAV1 between this line and the rest.
  if (DeviceInfo::HasFoundLine(mDMU->DMUType()) && !lines.isEmpty())
    di.reDeviceInformation->append(lines.takeFirst());
  if (mDMU->DMUType() == dtTXAV1) mPrompter.information(ResourceHandler.getResourceString(47));
  for (const QString& line : lines) di.reDeviceInformation->append(line);

  // Communication settings.
  auto& ds = tabDeviceSettings->ui;
  ds.SpinEditNewNodeID->setValue(ui.SpinEditNodeID->value());
  // Holds the list index, not a rate. The same index selects the entry in cbNewBitrate, so both
  // lists must keep the same order.
  mDMU->mBitrate = static_cast<uint8_t>(ui.cbBaudrate->currentIndex());
  ds.cbNewBitrate->setCurrentIndex(ui.cbBaudrate->currentIndex());
  ds.btnSaveDeviceSettings->setEnabled(false);

  // Unit lists; a force or mass unit selects no pressure unit.
  const int unit = mDMU->PhysicalUnitIsPressure() ? mDMU->PhysicalUnitIndex() : -1;
  di.ComboBoxUnitPressureValue->setCurrentIndex(unit);
  tabCalibration->ui.ComboBoxUnitCalibration->setCurrentIndex(unit);

  // PDO transmission.
  ds.SpinEditTransSync->setValue(0);
  const uint8_t tt = mDMU->TransmissionType();
  if (tt >= 1 && tt <= 240) {
    ds.RadioButtonTransSync->setChecked(true);
    ds.SpinEditTransSync->setValue(tt);
  } else if (tt == 253) {
    ds.RadioButtonTransRemote->setChecked(true);
  } else if (tt == 254) {
    ds.RadioButtonTransCycl->setChecked(true);
  }
  const tDMUType t = mDMU->DMUType();
  // A timer value of 1000 appears as 100 for dtTXA and as 1000 for the other types.
  ds.SpinEditEventTimer->setValue(t == dtTXA ? mDMU->EventTimer() / 10 : mDMU->EventTimer());
  if (IsTXBFamily(t) || t == dtM7X) ds.CheckBoxAutoOp->setChecked(mDMU->AutoOperational());

  // Filter.
  const bool filter = t == dtM7X || mDMU->IsTXAV2();
  if (filter) {
    ds.GroupBoxFilterTXA->setVisible(true);
    ds.CheckBoxFilterTXAEin->setEnabled(true);
    ds.ComboBoxGrenzfrequenz->setEnabled(true);
    // Emptied first, or each further connect would add the frequencies again.
    ds.ComboBoxGrenzfrequenz->clear();
    for (float f : kFilterFrequencies)
      ds.ComboBoxGrenzfrequenz->addItem(locale.toString(f, 'g', QLocale::FloatingPointShortest));
    ds.CheckBoxFilterTXAEin->setChecked(mDMU->FilterType() == 100);
    const float fc = mDMU->FilterConstant();
    // Formatted exactly like the list entries, because findText compares text: 2.5 may read "2,5"
    // in both. A constant of 0 selects "100"; a value not in the list gives -1, which clears the
    // selection.
    const QString text =
        fc == 0.0f ? QStringLiteral("100") : locale.toString(fc, 'g', QLocale::FloatingPointShortest);
    ds.ComboBoxGrenzfrequenz->setCurrentIndex(ds.ComboBoxGrenzfrequenz->findText(text));
    // Comes after the filter controls are filled, so the button ends disabled whatever their
    // change signals did.
    ds.ButtonSaveFilterTXA->setEnabled(false);
  } else {
    ds.ButtonSaveFilterTXA->setEnabled(false);
    ds.GroupBoxFilterTXA->setVisible(false);
    ds.CheckBoxFilterTXAEin->setEnabled(false);
    ds.ComboBoxGrenzfrequenz->setEnabled(false);
  }
}

void TMainWindowForm::btnNodeDisconnectClick() {
  SetComponentState(csWaitForNodeConnect);
}

void TMainWindowForm::MainMenuFileSearchClick() {
  if (mJobs->busy()) return;
  uint8_t chosen = 0;
  {
    TFormSlaveSuchen dialog(mPrompter, *mJobs, this);
    dialog.SetBitrateText(ui.cbBaudrate->currentText());
    chosen = dialog.SearchDevice(*mDMU);
  }
  // 0 means that no node was chosen; the connection then stays as it is.
  if (chosen != 0) {
    // Must precede the connect, which takes its node ID from this spin box.
    ui.SpinEditNodeID->setValue(chosen);
    btnNodeConnectClick();
  }
}
