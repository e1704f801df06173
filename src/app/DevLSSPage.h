#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class tCANopenDMU;
class IPrompter;
class QPushButton;

namespace Ui {
class DevLSSPage;
}

// The development page "LSS" (TabSheetLSS): reads the identity of the addressed node into the four
// identity fields, and sends the LSS mode switches (global to operation or configuration, selective
// to configuration for the identity in the fields). A button is disabled while its action runs and
// enabled again afterwards, also after a failure.
class DevLSSPage : public QWidget {
  Q_OBJECT
 public:
  DevLSSPage(tCANopenDMU& pDMU, IPrompter& pPrompter, QWidget* parent = nullptr);
  ~DevLSSPage() override;

  Ui::DevLSSPage& ui() { return *mUi; }
  void ButtonLSSIdentityReadClick();
  void ButtonLSSSwitchModeGlobalOperationClick();
  void ButtonLSSSwitchModeGlobalConfigurationClick();
  void ButtonLSSSwitchModeSelectiveConfigurationClick();

 private:
  // Runs pAction with pButton disabled; an error raised inside is shown and the button comes back.
  void RunDisabled(QPushButton* pButton, const std::function<void()>& pAction);
  void SwitchModeGlobal(uint8_t pMode);

  std::unique_ptr<Ui::DevLSSPage> mUi;
  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
};
