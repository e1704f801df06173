#include "DevLSSPage.h"

#include <array>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/DeviceErrorText.h"
#include "device/LssMaster.h"
#include "device/LssTexts.h"
#include "device/tCANopenDMU.h"
#include "ui_DevLSSPage.h"

DevLSSPage::DevLSSPage(tCANopenDMU& pDMU, IPrompter& pPrompter, QWidget* parent)
    : QWidget(parent), mUi(std::make_unique<Ui::DevLSSPage>()), mDMU(pDMU), mPrompter(pPrompter) {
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

DevLSSPage::~DevLSSPage() = default;

void DevLSSPage::RunDisabled(QPushButton* pButton, const std::function<void()>& pAction) {
  pButton->setEnabled(false);
  try {
    pAction();
  } catch (const eSendaro& e) {
    mPrompter.error(e.message());
  }
  pButton->setEnabled(true);
}

void DevLSSPage::ButtonLSSIdentityReadClick() {
  Ui::DevLSSPage& u = *mUi;
  RunDisabled(u.ButtonLSSIdentityRead, [&] {
    const std::array<QLineEdit*, 4> edits{u.EditLSSVendorID, u.EditLSSProductCode, u.EditLSSRevisionNumber,
                                          u.EditLSSSerialNumber};
    const auto words = LssMaster(mDMU).ReadIdentity();
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i].result == SDO_OK)
        edits[i]->setText(QString::number(words[i].value));
      else
        ShowDeviceError(mPrompter, words[i].result, words[i].value, words[i].canErr, mDMU.mNodeID);
    }
  });
}

void DevLSSPage::SwitchModeGlobal(uint8_t pMode) {
  QPushButton* button = pMode == LssMaster::lmOperation ? mUi->ButtonLSSSwitchModeGlobalOperation
                                                        : mUi->ButtonLSSSwitchModeGlobalConfiguration;
  RunDisabled(button, [&] {
    if (LssMaster(mDMU).SwitchModeGlobal(LssMaster::tLssMode(pMode)) != CAN_ERR_OK)
      mPrompter.error(ResourceHandler.getResourceString(LssTexts::kCanWrite));
  });
}

void DevLSSPage::ButtonLSSSwitchModeGlobalOperationClick() {
  SwitchModeGlobal(LssMaster::lmOperation);
}

void DevLSSPage::ButtonLSSSwitchModeGlobalConfigurationClick() {
  SwitchModeGlobal(LssMaster::lmConfiguration);
}

void DevLSSPage::ButtonLSSSwitchModeSelectiveConfigurationClick() {
  Ui::DevLSSPage& u = *mUi;
  RunDisabled(u.ButtonLSSSwitchModeSelectiveConfiguration, [&] {
    const std::array<QLineEdit*, 4> edits{u.EditLSSVendorID, u.EditLSSProductCode, u.EditLSSRevisionNumber,
                                          u.EditLSSSerialNumber};
    LssMaster::tIdentity identity{};
    for (size_t i = 0; i < edits.size(); ++i) {
      if (!LssMaster::ParseIdentityField(edits[i]->text(), identity[i])) {
        mPrompter.error(ResourceHandler.getResourceString(LssTexts::kEditField));
        return;
      }
    }
    const LssSelectiveResult result = LssMaster(mDMU).SwitchModeSelective(identity);
    for (const QString& text : result.Reports()) mPrompter.error(text);
  });
}
