#pragma once

#include <QWidget>
#include <functional>

#include "ui_TabNMTStore.h"

class IPrompter;
class QStatusBar;
class tCANopenDMU;
class tJobRunner;

// The page tabNMTStore of the main window's page control: the NMT commands for the connected node and
// the storing and restoring of its parameters. Its controls are public, as the main window shows the
// expert buttons. Each command runs as a job of the window's runner; the page is disabled meanwhile.
class TTabNMTStore : public QWidget {
  Q_OBJECT
 public:
  explicit TTabNMTStore(QWidget* parent = nullptr);

  // The device object addressed, the prompter of the messages, the status bar where a sent NMT
  // command is reported and the window's jobs.
  void Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, QStatusBar* pStatusBar, tJobRunner& pJobs);

  void btnEnterOpModeClick();
  void btnEnterPreOpModeClick();
  void btnEnterStoppedModeClick();
  void btnResetNodeClick();
  void btnResetCommunicationClick();
  void btnStoreParametersClick();
  void btnRestoreDefaultParametersClick();

  Ui::TabNMTStore ui;

 private:
  // Sends an NMT command (pSend returns its driver code) in a job, then reports it.
  void SendNmt(const std::function<uint32_t()>& pSend, const QPushButton* pButton);
  // Shows a refused NMT command with its driver text, or reports it sent under the button's caption.
  void ReportNmt(uint32_t pResult, const QPushButton* pButton);

  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
  tJobRunner* mJobs = nullptr;
  QStatusBar* mStatusBar = nullptr;
};
