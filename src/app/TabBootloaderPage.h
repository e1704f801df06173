#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "dialogs/QuietWhenCancelledPrompter.h"
#include "firmware/BootloaderOutput.h"
#include "firmware/FirmwareUpdate.h"

class tCANopenDMU;
class tProgramMemory;
class IPrompter;
class tJobRunner;

namespace Ui {
class TabBootloaderPage;
}

// The firmware update tab tabBootloader: load a firmware file, then program the connected transmitter
// with one button. The programming flow runs as a job. Its memo lines, listing and progress go to the
// output set with setMemoOutput (the page "Bootloader", which takes them from the job); its progress bar
// mirrors the programming progress.
//
// Wiring with the page "Bootloader" (DevBootloaderPage dev):
//   tab.setMemoOutput(dev.output()),  dev.progressChanged -> tab.setProgress
//   tab.hexFileLoaded -> dev.updateProgrammierenEnabled,  dev.hexFileLoaded -> tab.setHexFilePfad and
//   tab.updateProgrammierenEnabled,  dev.progProgrammMemoryChanged -> tab.setProgProgrammMemory
class TabBootloaderPage : public QWidget {
  Q_OBJECT
 public:
  TabBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter, tJobRunner& pJobs,
                    QWidget* parent = nullptr);
  ~TabBootloaderPage() override;

  // Where the memo lines, the listing and the progress go; its members may be called from a job.
  // pFlush shows at once what the output holds back (GUI thread).
  void setMemoOutput(const tBootloaderOutput& pOutput, std::function<void()> pFlush = {});
  Ui::TabBootloaderPage& ui() { return *mUi; }
  // The captions in the current language.
  void InitStrings();

  void btnLoadHexFileClick();
  // Starts the flow as a job; LastResult() tells how it ended once it has.
  void btnProgrammierenClick();
  bool Programming() const { return mProgramming; }
  tFlowResult LastResult() const { return mLastResult; }

 public slots:
  void setProgress(int pMin, int pMax, int pPosition);
  void setHexFilePfad(const QString& pFileName);
  // Follows an image loaded on another page.
  void updateProgrammierenEnabled();
  void setProgProgrammMemory(bool pChecked);

 signals:
  void hexFileLoaded(const QString& pFileName);
  // A finished update: the device runs its bootloader until it is switched off and on.
  void deviceRestartNeeded();

 private:
  std::unique_ptr<Ui::TabBootloaderPage> mUi;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  tBootloaderOutput mMemo;
  std::function<void()> mFlush;
  tFirmwareUpdate mUpdate;
  bool mProgramming = false;
  tFlowResult mLastResult = tFlowResult::NoValidImage;
};
