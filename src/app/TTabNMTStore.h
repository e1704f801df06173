#pragma once

#include <QWidget>

#include "ui_TabNMTStore.h"

class IPrompter;
class QStatusBar;
class tCANopenDMU;

// The page tabNMTStore of the main window's page control: the NMT commands for the connected node and
// the storing and restoring of its parameters. Its controls are public, as the main window shows the
// expert buttons.
class TTabNMTStore : public QWidget {
  Q_OBJECT
 public:
  explicit TTabNMTStore(QWidget* parent = nullptr);

  // The device object addressed, the prompter of the messages and the status bar where a sent NMT
  // command is reported.
  void Setup(tCANopenDMU& pDMU, IPrompter& pPrompter, QStatusBar* pStatusBar);

  void btnEnterOpModeClick();
  void btnEnterPreOpModeClick();
  void btnEnterStoppedModeClick();
  void btnResetNodeClick();
  void btnResetCommunicationClick();
  void btnStoreParametersClick();
  void btnRestoreDefaultParametersClick();

  Ui::TabNMTStore ui;

 private:
  // Shows a refused NMT command with its driver text, or reports it sent under the button's caption.
  void ReportNmt(uint32_t pResult, const QPushButton* pButton);

  tCANopenDMU* mDMU = nullptr;
  IPrompter* mPrompter = nullptr;
  QStatusBar* mStatusBar = nullptr;
};
