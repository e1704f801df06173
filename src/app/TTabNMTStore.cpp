#include "TTabNMTStore.h"

#include <QStatusBar>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"

TTabNMTStore::TTabNMTStore(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}

void TTabNMTStore::Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, QStatusBar* pStatusBar) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  mStatusBar = pStatusBar;
  connect(ui.btnEnterOpMode, &QPushButton::clicked, this, &TTabNMTStore::btnEnterOpModeClick);
  connect(ui.btnEnterPreOpMode, &QPushButton::clicked, this, &TTabNMTStore::btnEnterPreOpModeClick);
  connect(ui.btnEnterStoppedMode, &QPushButton::clicked, this, &TTabNMTStore::btnEnterStoppedModeClick);
  connect(ui.btnResetNode, &QPushButton::clicked, this, &TTabNMTStore::btnResetNodeClick);
  connect(ui.btnResetCommunication, &QPushButton::clicked, this, &TTabNMTStore::btnResetCommunicationClick);
  connect(ui.btnStoreParameters, &QPushButton::clicked, this, &TTabNMTStore::btnStoreParametersClick);
  connect(ui.btnRestoreDefaultParameters, &QPushButton::clicked, this,
          &TTabNMTStore::btnRestoreDefaultParametersClick);
}

void TTabNMTStore::ReportNmt(uint32_t pResult, const QPushButton* pButton) {
  if (pResult != 0) {
    mPrompter->error(tCANopenPEAK::DecodePEAKError(pResult));
    return;
  }
  // An NMT command has no answer: the status bar says that it went out.
  if (mStatusBar)
    mStatusBar->showMessage(
        ResourceHandler.getResourceString(1202) + pButton->text().remove(QLatin1Char('&')), 5000);
}

void TTabNMTStore::btnEnterOpModeClick() {
  ReportNmt(mDMU->StartNode(), ui.btnEnterOpMode);
}

void TTabNMTStore::btnEnterPreOpModeClick() {
  ReportNmt(mDMU->EnterPreOperational(), ui.btnEnterPreOpMode);
}

void TTabNMTStore::btnEnterStoppedModeClick() {
  ReportNmt(mDMU->StopNode(), ui.btnEnterStoppedMode);
}

void TTabNMTStore::btnResetNodeClick() {
  ReportNmt(mDMU->ResetNode(), ui.btnResetNode);
}

void TTabNMTStore::btnResetCommunicationClick() {
  ReportNmt(mDMU->ResetCommunication(), ui.btnResetCommunication);
}

void TTabNMTStore::btnStoreParametersClick() {
  uint32_t err = 0;
  const uint8_t rc = mDMU->StoreParameters(err);
  if (rc != SDO_OK) {
    mPrompter->information(ResourceHandler.getResourceString(147) + QLatin1Char('\n') +
                           mDMU->DecodeErrorMessage(rc, mDMU->LastAnswerData(), err));
    return;
  }
  mPrompter->information(ResourceHandler.getResourceString(146));
}

void TTabNMTStore::btnRestoreDefaultParametersClick() {
  uint32_t err = 0;
  const uint8_t rc = mDMU->RestoreParameters(err);
  if (rc != SDO_OK) {
    mPrompter->error(ResourceHandler.getResourceString(149) + QLatin1Char('\n') +
                     mDMU->DecodeErrorMessage(rc, mDMU->LastAnswerData(), err));
    return;
  }
  mPrompter->information(ResourceHandler.getResourceString(148) + QLatin1Char('\n') +
                         ResourceHandler.getResourceString(1204));
}
