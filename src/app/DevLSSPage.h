#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "dialogs/QuietWhenCancelledPrompter.h"

class tCANopenDMU;
class tJobRunner;
class QPushButton;

namespace Ui {
class DevLSSPage;
}

// The development page "LSS" (TabSheetLSS): reads the identity of the addressed node into the four
// identity fields, and sends the LSS mode switches (global to operation or configuration, selective
// to configuration for the identity in the fields). Each action is a job; its button (and the page's
// other buttons) are disabled while it runs and enabled again afterwards, also after a failure. A switch
// that went out (global) or was confirmed (selective) is said below the buttons; the other frames read
// while selective waits go to the monitor, and a message box comes only for a failure.
class DevLSSPage : public QWidget {
  Q_OBJECT
 public:
  // pMonitorLine shows a line in the main window's monitor; a job may call it.
  DevLSSPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
             std::function<void(const QString&)> pMonitorLine, QWidget* parent = nullptr);
  ~DevLSSPage() override;

  Ui::DevLSSPage& ui() { return *mUi; }
  void ButtonLSSIdentityReadClick();
  void ButtonLSSSwitchModeGlobalOperationClick();
  void ButtonLSSSwitchModeGlobalConfigurationClick();
  void ButtonLSSSwitchModeSelectiveConfigurationClick();

 private:
  // Runs pWork as a job with the page's buttons disabled; an error raised inside is shown, pDone runs on
  // the GUI thread after the work, and the buttons come back.
  void RunDisabled(std::function<void()> pWork, std::function<void()> pDone = {});
  void SetButtonsEnabled(bool pEnabled);
  void SwitchModeGlobal(uint8_t pMode, const QString& pName);
  void ShowStatus(const QString& pText);

  std::unique_ptr<Ui::DevLSSPage> mUi;
  tCANopenDMU& mDMU;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  std::function<void(const QString&)> mMonitorLine;
};
