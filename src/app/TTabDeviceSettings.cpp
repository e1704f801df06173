/*
 * Writes the node ID, bit rate, filter and PDO transmission settings chosen on the page to the
 * connected CAN device. Each save handler asks for confirmation, copies the control values and
 * posts a job; the job leaves its result in a shared struct, from which the closing callback picks
 * the message. Writes run in a fixed order and stop at the first failure. Setup must come before
 * any handler runs, as it sets the pointers they use and makes the connections. A changed bit rate
 * leads to a second job that closes the adapter.
 */
#include "TTabDeviceSettings.h"

#include <QLocale>
#include <QTimer>

#include "TMainWindowForm.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"
#include "dialogs/GuiJob.h"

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

// Keeps plain pointers, so the window, device, prompter and runner must outlive the page's use of
// them. Call it once: a second call would connect every signal again, and one click would then run
// its handler twice. Code inside a job reports through mJobPrompter; click handlers and closing
// callbacks use mPrompter.
void TTabDeviceSettings::Setup(TMainWindowForm& pWindow, tCANopenDMU& pDMU, IPrompter& pPrompter,
                               tJobRunner& pJobs) {
  mWindow = &pWindow;
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  mJobPrompter = std::make_unique<QuietWhenCancelledPrompter>(pPrompter);
  mJobs = &pJobs;
  connect(ui.SpinEditNewNodeID, &QSpinBox::textChanged, this, &TTabDeviceSettings::SpinEditNewNodeIDChange);
  // activated fires only for a user's choice, so an index set by code does not enable the save
  // button.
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
  // No toggled signal has come yet, so the enabled states are matched to the designed selection by
  // hand.
  RadioButtonTansPDOClick();
}

// Adds the decoded cause only where there is one: an abort, a timeout, or a driver error with a
// code. A driver error with pCAN_ERR 0 shows the general text alone. The abort data comes from the
// device's last answer, so call this before anything else is sent to the device.
void TTabDeviceSettings::ShowProgrammingFailed(uint8_t pResult, uint32_t pCAN_ERR) {
  QString text = T(142);
  if (pResult == SDO_ABORT || pResult == SDO_TIMEOUT || (pResult == SDO_DRIVER_ERROR && pCAN_ERR != 0))
    text += QLatin1Char('\n') + mDMU->DecodeErrorMessage(pResult, mDMU->LastAnswerData(), pCAN_ERR);
  mPrompter->error(text);
}

// ---- Node ID and bit rate ----

void TTabDeviceSettings::SpinEditNewNodeIDChange() {
  // An empty or half-typed entry does not convert, which keeps the save button off until a number
  // stands there.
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
    // Declined: both controls go back to the values the device object holds.
    ui.SpinEditNewNodeID->setValue(mDMU->mNodeID);
    ui.cbNewBitrate->setCurrentIndex(mDMU->mBitrate);
    return;
  }
  const auto nodeId = static_cast<uint8_t>(ui.SpinEditNewNodeID->value());
  const auto bitrate = static_cast<uint8_t>(ui.cbNewBitrate->currentIndex());
  auto& bar = mWindow->ui;
  // Compared with the window's connection settings; only when both match is there nothing to do.
  // With a new node ID and the same bit rate, both are still written.
  if (nodeId == bar.SpinEditNodeID->value() && bitrate == bar.cbBaudrate->currentIndex()) return;

  struct Outcome {
    uint8_t rc = SDO_OK;  // the first failed write
    bool nodeIdWritten = false;
    bool bitrateWritten = false;
    uint32_t reset = 0;
    uint8_t busBitrate = 0;
  };
  // Shared by both callbacks, since this handler has returned by the time they run.
  auto o = std::make_shared<Outcome>();
  GuiJob::PostForPage(
      *mJobs, *this,
      [this, o, nodeId, bitrate] {
        o->rc = mDMU->SetNodeID(nodeId);
        if (o->rc != SDO_OK) return;
        o->nodeIdWritten = true;
        o->rc = mDMU->SetBitRate(bitrate);
        if (o->rc != SDO_OK) return;
        o->bitrateWritten = true;
        if (mDMU->DMUType() == dtM7X) {
          uint32_t err = 0;
          // A failed store is reported but does not end the job; the reset below still follows.
          if (mDMU->StoreParameters(err) != SDO_OK) mJobPrompter->information(T(147));
        }
        o->reset = mDMU->ResetNode();
        o->busBitrate = mDMU->mBitrate;
      },
      [this, o, nodeId, bitrate](tJobEnd end) {
        auto& bar = mWindow->ui;
        // Done before the check for completion: once the device has taken the new ID, the window
        // must show it even if a later step failed or the job was cancelled.
        if (o->nodeIdWritten) bar.SpinEditNodeID->setValue(nodeId);
        if (end != tJobEnd::Completed) return;
        // Here rc belongs to the write that failed, node ID or bit rate. Neither call gives a CAN
        // error code, hence the 0.
        if (!o->bitrateWritten) return ShowProgrammingFailed(o->rc, 0);
        if (o->reset != 0) {
          mPrompter->error(T(144));
          return;
        }
        mWindow->btnNodeDisconnectClick();
        // busBitrate was taken in the job after the reset. If it equals the chosen rate, the
        // adapter can stay open and only the closing message is left.
        if (bitrate != o->busBitrate) {
          if (mPrompter->message(IPrompter::Kind::Information, T(143), IPrompter::Ok | IPrompter::Cancel) !=
              IPrompter::Ok) {
            // The adapter stays as it was: say what that means and how to go on.
            const QStringList rates = {mWindow->ui.cbBaudrate->currentText(),
                                       mWindow->ui.cbBaudrate->itemText(bitrate)};
            mPrompter->information(T(661).arg(rates[0]).arg(nodeId).arg(rates[1]));
            return;
          }
          CloseAdapterForBitRate(nodeId, bitrate);
          return;
        }
        mPrompter->information(T(1205).arg(nodeId));
      });
}

void TTabDeviceSettings::CloseAdapterForBitRate(uint8_t pNodeId, uint8_t pBitrate) {
  // What the window's "Close" does; its handler refuses while this page's job still ends, so the close
  // is a job of its own here.
  mWindow->TimerCyclicPressureValue.stop();
  // Both timers stop before the close is queued, so that neither fires while it waits or runs.
  mWindow->TimerSchreiber.stop();
  auto rc = std::make_shared<uint32_t>(0);
  GuiJob::PostForPage(
      *mJobs, *this, [this, rc] { *rc = mWindow->mCAN.Close(); },
      [this, rc, pNodeId, pBitrate](tJobEnd end) {
        if (end != tJobEnd::Completed) return;
        // Only a successful close changes the window's state. The new rate is selected below in
        // either case, but the offer to connect follows only after a success.
        if (*rc == 0)
          mWindow->SetComponentState(csWaitForCANInit);
        else
          mPrompter->error(ResourceHandler.getResourceString(131) + tCANopenPEAK::DecodePEAKError(*rc));
        mWindow->ui.cbBaudrate->setCurrentIndex(pBitrate);
        mWindow->cbBaudrateChange();  // the next start opens the adapter at the new bit rate too
        // Say what was done and offer the next step: CAN Init at the new rate, then Connect. Declined, the
        // next step is under the keys.
        if (*rc != 0) return;
        if (mPrompter->message(IPrompter::Kind::Confirmation,
                               T(864).arg(pNodeId).arg(mWindow->ui.cbBaudrate->currentText()),
                               IPrompter::Yes | IPrompter::No) == IPrompter::Yes) {
          mWindow->OpenAdapterAndConnect(pNodeId);
          return;
        }
        mWindow->FocusWhenIdle(mWindow->ui.btnCAN_Init);
      });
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
  const uint8_t filterType = ui.CheckBoxFilterTXAEin->isChecked() ? 100 : 0;
  bool cutoffOk = false;
  // Read with the system's locale, so the list's entries must use its decimal separator.
  const float cutoff = QLocale::system().toFloat(ui.ComboBoxGrenzfrequenz->currentText(), &cutoffOk);
  struct Outcome {
    uint8_t rc = SDO_OK;
    uint32_t err = 0;
  };
  auto o = std::make_shared<Outcome>();
  GuiJob::PostForPage(
      *mJobs, *this,
      [this, o, filterType, cutoff, cutoffOk] {
        // The filter type goes first; the cut-off frequency is sent only if the type was accepted.
        o->rc = mDMU->SetFilterType(filterType, o->err);
        if (o->rc != SDO_OK) return;
        if (!cutoffOk) throw eSendaro(DeviceCoding::RangeErrorText());
        o->rc = mDMU->SetFilterConstantTXA(cutoff, o->err);
      },
      [this, o](tJobEnd end) {
        if (end != tJobEnd::Completed) return;
        if (o->rc != SDO_OK) return ShowProgrammingFailed(o->rc, o->err);
        mPrompter->information(T(1203));
      });
}

// ---- PDO transmission ----

void TTabDeviceSettings::RadioButtonTansPDOClick() {
  // Runs for the button switched off as well as the one switched on; reading the states afresh
  // makes the order of the two signals unimportant.
  ui.SpinEditTransSync->setEnabled(ui.RadioButtonTransSync->isChecked());
  ui.SpinEditEventTimer->setEnabled(ui.RadioButtonTransCycl->isChecked());
  ui.LabelEventTimer->setEnabled(ui.RadioButtonTransCycl->isChecked());
}

void TTabDeviceSettings::ButtonSaveTransPDOClick() {
  if (mPrompter->message(IPrompter::Kind::Confirmation, T(62), IPrompter::Yes | IPrompter::Cancel) !=
      IPrompter::Yes)
    return;
  const tDMUType type = mDMU->DMUType();
  // A dtTXA device gets ten times the entered number: 500 is sent as 5000, and 6554 would give
  // 65540, above the limit of 65535. The 64-bit product keeps the range check exact before the
  // value is narrowed to 16 bits in the job.
  const int64_t eventTimer = int64_t(ui.SpinEditEventTimer->value()) * (type == dtTXA ? 10 : 1);
  if (eventTimer > 0xFFFF) throw eSendaro(DeviceCoding::RangeErrorText());
  uint8_t transmission = 0;
  if (ui.RadioButtonTransSync->isChecked()) transmission = uint8_t(ui.SpinEditTransSync->value());
  if (ui.RadioButtonTransCycl->isChecked()) transmission = 254;
  if (ui.RadioButtonTransRemote->isChecked()) transmission = 253;
  const bool autoOperational = ui.CheckBoxAutoOp->isChecked();

  // Names the stage the job has reached. Each stage is set before its call, so an early return
  // leaves the failed one: if StoreParameters fails, step is Store and the callback shows text
  // 147. rc matters only in the Write stage.
  enum class Step { Write, Store, Reset, Done };
  struct Outcome {
    Step step = Step::Write;
    uint8_t rc = SDO_OK;
    uint32_t err = 0;
  };
  auto o = std::make_shared<Outcome>();
  GuiJob::PostForPage(
      *mJobs, *this,
      [this, o, type, eventTimer, transmission, autoOperational] {
        o->rc = mDMU->SetEventTimer(uint16_t(eventTimer), o->err);
        if (o->rc != SDO_OK) return;
        o->rc = mDMU->SetTransmissionType(transmission, o->err);
        if (o->rc != SDO_OK) return;
        // Other types skip this write, and the check box has no effect for them.
        if (IsTXBFamily(type) || type == dtM7X) {
          o->rc = mDMU->SetAutoOperational(autoOperational, o->err);
          if (o->rc != SDO_OK) return;
        }
        o->step = Step::Store;
        if (mDMU->StoreParameters(o->err) != SDO_OK) return;
        o->step = Step::Reset;
        // The reset comes last, after the parameters were stored; a failed store returns before
        // it.
        if (mDMU->ResetNode() != 0) return;
        o->step = Step::Done;
      },
      [this, o](tJobEnd end) {
        if (end != tJobEnd::Completed) return;
        switch (o->step) {
          case Step::Write:
            return ShowProgrammingFailed(o->rc, o->err);
          case Step::Store:
            return mPrompter->information(T(147));
          case Step::Reset:
            return mPrompter->error(T(144));
          case Step::Done:
            return mPrompter->information(T(146));
        }
      });
}
