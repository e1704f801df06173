/*
 * Lets a user read a device's identity and send LSS mode switches over CAN from four buttons. Each
 * click handler hands a work step to RunDisabled, which posts it to the job runner, and an
 * optional completion step that updates the page. Work steps touch the bus and report errors
 * through the prompter, while widget changes are left to the completion step or to CallOnGui. The
 * four identity fields link the actions: a read fills them, and the selective switch takes its
 * target from them.
 */
#include "DevLSSPage.h"

#include <array>

#include "canopen/LssMaster.h"
#include "canopen/LssTexts.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"
#include "ui_DevLSSPage.h"

DevLSSPage::DevLSSPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                       std::function<void(const QString&)> pMonitorLine, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevLSSPage>()),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mMonitorLine(std::move(pMonitorLine)) {
  mUi->setupUi(this);
  Ui::DevLSSPage& u = *mUi;
  connect(u.ButtonLSSIdentityRead, &QPushButton::clicked, this, [this] { ButtonLSSIdentityReadClick(); });
  connect(u.ButtonLSSSwitchModeGlobalOperation, &QPushButton::clicked, this,
          [this] { ButtonLSSSwitchModeGlobalOperationClick(); });
  connect(u.ButtonLSSSwitchModeGlobalConfiguration, &QPushButton::clicked, this,
          [this] { ButtonLSSSwitchModeGlobalConfigurationClick(); });
  connect(u.ButtonLSSSwitchModeSelectiveConfiguration, &QPushButton::clicked, this,
          [this] { ButtonLSSSwitchModeSelectiveConfigurationClick(); });
}

// Defined here, where ui_DevLSSPage.h makes the Ui class complete: the unique_ptr cannot delete a
// type that is only forward declared.
DevLSSPage::~DevLSSPage() = default;

void DevLSSPage::SetButtonsEnabled(bool pEnabled) {
  Ui::DevLSSPage& u = *mUi;
  for (QPushButton* b :
       {u.ButtonLSSIdentityRead, u.ButtonLSSSwitchModeGlobalOperation,
        u.ButtonLSSSwitchModeGlobalConfiguration, u.ButtonLSSSwitchModeSelectiveConfiguration})
    b->setEnabled(pEnabled);
}

void DevLSSPage::ShowStatus(const QString& pText) {
  mUi->LabelLSSStatus->setText(pText);
}

void DevLSSPage::RunDisabled(std::function<void()> pWork, std::function<void()> pDone) {
  // A request made while a job runs is dropped, not queued: neither pWork nor pDone is called.
  if (mJobs.busy()) return;
  SetButtonsEnabled(false);
  mJobs.post(
      this,
      [this, work = std::move(pWork)] {
        // Ending the exception inside the work step lets the completion step follow, which enables
        // the buttons again.
        try {
          work();
        } catch (const eSendaro& e) {
          mPrompter.error(e.message());
        }
      },
      [this, done = std::move(pDone)] {
        // pDone is empty by default, and calling an empty std::function would throw.
        if (done) done();
        SetButtonsEnabled(true);
      });
}

void DevLSSPage::ButtonLSSIdentityReadClick() {
  RunDisabled([this] {
    const auto words = LssMaster(mDMU).ReadIdentity();
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i].result == SDO_OK) {
        // Each field shows its word in turn, between the failures of the others (GUI thread).
        tJobRunner::CallOnGui([this, i, value = words[i].value] {
          Ui::DevLSSPage& u = *mUi;
          // The position in the answer picks the field, so this order has to match ReadIdentity's:
          // words[1] goes to the product code.
          const std::array<QLineEdit*, 4> edits{u.EditLSSVendorID, u.EditLSSProductCode,
                                                u.EditLSSRevisionNumber, u.EditLSSSerialNumber};
          edits[i]->setText(QString::number(value));
        });
      } else {
        // A failed word leaves its field's former text in place, and the loop goes on to the next
        // word.
        ShowDeviceError(mPrompter, words[i].result, words[i].value, words[i].canErr, mDMU.mNodeID);
      }
    }
  });
}

void DevLSSPage::SwitchModeGlobal(uint8_t pMode, const QString& pName) {
  ShowStatus(QString());
  // Shared by both steps below. It starts as false, so an exception in the work step leaves the
  // status empty.
  auto sent = std::make_shared<bool>(false);
  RunDisabled(
      [this, pMode, sent] {
        *sent = LssMaster(mDMU).SwitchModeGlobal(LssMaster::tLssMode(pMode)) == CAN_ERR_OK;
        if (!*sent) mPrompter.error(ResourceHandler.getResourceString(LssTexts::kCanWrite));
      },
      [this, pName, sent] {
        if (*sent) ShowStatus(ResourceHandler.getResourceString(2615).arg(pName));
      });
}

void DevLSSPage::ButtonLSSSwitchModeGlobalOperationClick() {
  SwitchModeGlobal(LssMaster::lmOperation, mUi->ButtonLSSSwitchModeGlobalOperation->text());
}

void DevLSSPage::ButtonLSSSwitchModeGlobalConfigurationClick() {
  SwitchModeGlobal(LssMaster::lmConfiguration, mUi->ButtonLSSSwitchModeGlobalConfiguration->text());
}

void DevLSSPage::ButtonLSSSwitchModeSelectiveConfigurationClick() {
  Ui::DevLSSPage& u = *mUi;
  const std::array<QLineEdit*, 4> edits{u.EditLSSVendorID, u.EditLSSProductCode, u.EditLSSRevisionNumber,
                                        u.EditLSSSerialNumber};
  LssMaster::tIdentity identity{};
  for (size_t i = 0; i < edits.size(); ++i) {
    // The first field that does not parse ends the click before anything is sent or the old status
    // is cleared.
    if (!LssMaster::ParseIdentityField(edits[i]->text(), identity[i])) {
      mPrompter.error(ResourceHandler.getResourceString(LssTexts::kEditField));
      return;
    }
  }
  ShowStatus(QString());
  auto result = std::make_shared<LssSelectiveResult>();
  // The identity is captured by value, so edits made in the fields after the click do not reach
  // the running job.
  RunDisabled(
      [this, identity, result] {
        *result = LssMaster(mDMU).SwitchModeSelective(identity);
        // Process data and other nodes' frames are part of a running bus, not an answer to the switch:
        // the monitor names them, and only a switch without confirmation is an error.
        if (mMonitorLine)
          for (const QString& line : result->MonitorLines()) mMonitorLine(line);
        for (const QString& text : result->Reports()) mPrompter.error(text);
      },
      [this, result] {
        if (result->Succeeded()) ShowStatus(result->SuccessText());
      });
}
