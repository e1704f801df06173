#pragma once

#include <QWidget>
#include <memory>

#include "firmware/BootloaderOutput.h"
#include "firmware/FirmwareUpdate.h"

class tCANopenDMU;
class tProgramMemory;
class IPrompter;

namespace Ui {
class TabBootloaderPage;
}

// The firmware update tab tabBootloader: load a firmware file, then program the connected transmitter
// with one button. Its memo lines and listing go to the output set with setMemoOutput (the page
// "Bootloader"); its progress bar mirrors the programming progress.
//
// Wiring with the page "Bootloader" (DevBootloaderPage dev):
//   tab.setMemoOutput(dev.output());
//   tab.progressChanged -> dev.setProgress,  dev.progressChanged -> tab.setProgress
//   tab.hexFileLoaded -> dev.updateProgrammierenEnabled,  dev.hexFileLoaded -> tab.setHexFilePfad and
//   tab.updateProgrammierenEnabled,  dev.progProgrammMemoryChanged -> tab.setProgProgrammMemory
class TabBootloaderPage : public QWidget {
  Q_OBJECT
 public:
  TabBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                    QWidget* parent = nullptr);
  ~TabBootloaderPage() override;

  // Where the memo lines and the listing go (the progress of pOutput is not used: see progressChanged).
  void setMemoOutput(const tBootloaderOutput& pOutput);
  Ui::TabBootloaderPage& ui() { return *mUi; }
  // The captions in the current language.
  void InitStrings();

  void btnLoadHexFileClick();
  tFlowResult btnProgrammierenClick();

 public slots:
  void setProgress(int pMin, int pMax, int pPosition);
  void setHexFilePfad(const QString& pFileName);
  // Follows an image loaded on another page.
  void updateProgrammierenEnabled();
  void setProgProgrammMemory(bool pChecked);

 signals:
  void progressChanged(int pMin, int pMax, int pPosition);
  void hexFileLoaded(const QString& pFileName);
  // A finished update: the device runs its bootloader until it is switched off and on.
  void deviceRestartNeeded();

 private:
  std::unique_ptr<Ui::TabBootloaderPage> mUi;
  tBootloaderOutput mMemo;
  tFirmwareUpdate mUpdate;
};
