/*
 * Turns the page's button clicks into jobs of the window's runner and shows how each one ended.
 * The NMT buttons go through SendNmt and ReportNmt, which deal in driver codes, while store and
 * restore go through PostStoreCommand, which deals in SDO results and a reason text. On both paths
 * the device call runs in the job and leaves its result in a shared object for the completion
 * callback. Setup has to come first, as it sets the pointers the handlers use and connects the
 * buttons.
 */
#include "TTabNMTStore.h"

#include <QStatusBar>
#include <functional>
#include <memory>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"
#include "dialogs/GuiJob.h"

TTabNMTStore::TTabNMTStore(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}

// Call this once: a second call would connect the buttons again, and one click would then send its
// command twice. The page keeps only pointers, so the device object, prompter and runner must
// outlive its use.
void TTabNMTStore::Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, QStatusBar* pStatusBar, tJobRunner& pJobs) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  mStatusBar = pStatusBar;
  mJobs = &pJobs;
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

// The job gets its own copy of pSend, since the handler's temporary function is gone once this
// returns.
void TTabNMTStore::SendNmt(const std::function<uint32_t()>& pSend, const QPushButton* pButton) {
  // The job writes the code and the callback reads it after this method has returned, so both
  // closures share ownership of it.
  auto rc = std::make_shared<uint32_t>(0);
  GuiJob::PostForPage(
      *mJobs, *this, [rc, pSend] { *rc = pSend(); },
      [this, rc, pButton](tJobEnd end) {
        // After any other end rc may still be the initial 0, which ReportNmt would announce as a
        // sent command.
        if (end == tJobEnd::Completed) ReportNmt(*rc, pButton);
      });
}

void TTabNMTStore::btnEnterOpModeClick() {
  SendNmt([this] { return mDMU->StartNode(); }, ui.btnEnterOpMode);
}

void TTabNMTStore::btnEnterPreOpModeClick() {
  SendNmt([this] { return mDMU->EnterPreOperational(); }, ui.btnEnterPreOpMode);
}

void TTabNMTStore::btnEnterStoppedModeClick() {
  SendNmt([this] { return mDMU->StopNode(); }, ui.btnEnterStoppedMode);
}

void TTabNMTStore::btnResetNodeClick() {
  SendNmt([this] { return mDMU->ResetNode(); }, ui.btnResetNode);
}

void TTabNMTStore::btnResetCommunicationClick() {
  SendNmt([this] { return mDMU->ResetCommunication(); }, ui.btnResetCommunication);
}

namespace {
// The result of a store or restore, with the device's reason read right after it.
struct StoreResult {
  uint8_t rc = 0;
  uint32_t err = 0;
  QString reason;
};

// Runs a store or restore command as a job of the page; pReport sees its result once it completed.
void PostStoreCommand(tJobRunner& pJobs, QWidget& pPage, tCANopenDMU& pDMU,
                      std::function<uint8_t(tCANopenDMU&, uint32_t&)> pCommand,
                      std::function<void(const StoreResult&)> pReport) {
  auto r = std::make_shared<StoreResult>();
  GuiJob::PostForPage(
      pJobs, pPage,
      [&pDMU, r, pCommand] {
        // The command comes first because it fills r->err, which the decoding below takes. After a
        // success the reason stays empty.
        r->rc = pCommand(pDMU, r->err);
        if (r->rc != SDO_OK) r->reason = pDMU.DecodeErrorMessage(r->rc, pDMU.LastAnswerData(), r->err);
      },
      [r, pReport](tJobEnd end) {
        // A job that did not complete may have left r untouched, so nothing is reported for it.
        if (end == tJobEnd::Completed) pReport(*r);
      });
}
}  // namespace

void TTabNMTStore::btnStoreParametersClick() {
  PostStoreCommand(
      *mJobs, *this, *mDMU, [](tCANopenDMU& d, uint32_t& err) { return d.StoreParameters(err); },
      [this](const StoreResult& r) {
        if (r.rc != SDO_OK) {
          mPrompter->information(ResourceHandler.getResourceString(147) + QLatin1Char('\n') + r.reason);
          return;
        }
        mPrompter->information(ResourceHandler.getResourceString(146));
      });
}

// Any answer but Yes leaves before a job is posted. The question names the node ID, so the user
// sees which device would lose its settings.
void TTabNMTStore::btnRestoreDefaultParametersClick() {
  // The device's own settings are lost with one click: ask first, No being the default.
  if (mPrompter->message(IPrompter::Kind::Warning, ResourceHandler.getResourceString(656).arg(mDMU->mNodeID),
                         IPrompter::Yes | IPrompter::No) != IPrompter::Yes)
    return;
  PostStoreCommand(
      *mJobs, *this, *mDMU, [](tCANopenDMU& d, uint32_t& err) { return d.RestoreParameters(err); },
      [this](const StoreResult& r) {
        if (r.rc != SDO_OK) {
          mPrompter->error(ResourceHandler.getResourceString(149) + QLatin1Char('\n') + r.reason);
          return;
        }
        mPrompter->information(ResourceHandler.getResourceString(148) + QLatin1Char('\n') +
                               ResourceHandler.getResourceString(1204));
      });
}
