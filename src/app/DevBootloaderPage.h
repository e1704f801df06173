#pragma once

#include <QWidget>
#include <memory>

#include "TBootloaderFeed.h"
#include "dialogs/QuietWhenCancelledPrompter.h"
#include "firmware/BootloaderOutput.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/ManualTransmission.h"

class tCANopenDMU;
class tProgramMemory;
class IPrompter;
class tJobRunner;

namespace Ui {
class DevBootloaderPage;
}

// The development page "Bootloader" (TabSheetBootloader): loading a HEX file with its listing, the
// programming sequence, Disable and Enable of the bootloader flag, the "Manual Transmission" panel and
// the result memo MemoResult, which also takes the lines of the firmware update tab. Every operation
// that talks to the device is a job; its lines and progress come back through the feed, and the page's
// buttons are disabled while it runs.
class DevBootloaderPage : public QWidget {
  Q_OBJECT
 public:
  DevBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter, tJobRunner& pJobs,
                    QWidget* parent = nullptr);
  ~DevBootloaderPage() override;

  // The memo and the progress bars as an output for other pages (the firmware update tab); its members
  // may be called from a job.
  tBootloaderOutput output();
  // Shows at once what a job reported and the page has not shown yet (GUI thread).
  void flushOutput();
  // One memo line: the time stamp, then pText (which begins with a blank).
  void addMemoLine(const QString& pText);
  void addListing(const QStringList& pLines);

  Ui::DevBootloaderPage& ui() { return *mUi; }

 public slots:
  void setProgress(int pMin, int pMax, int pPosition);
  // Offers "Programmieren" only while an image is loaded (after a load on any page).
  void updateProgrammierenEnabled();

 signals:
  void progressChanged(int pMin, int pMax, int pPosition);
  // A file was loaded: the caption of LabelHexFilePfad on the firmware update tab.
  void hexFileLoaded(const QString& pFileName);
  void progProgrammMemoryChanged(bool pChecked);

 private:
  void ButtonLoadHexFileClick();
  void ButtonProgrammierenClick();
  void ButtonDisableBootloaderClick();
  void ButtonEnableBootloaderClick();
  uint8_t ControlBits() const;
  // Runs one manual exchange as a job; a conversion error is shown and nothing is sent.
  void Manual(const std::function<QString()>& pExchange);
  // Runs pWork as a job with the page's buttons disabled; pDone (if any) runs on the GUI thread after it.
  void RunJob(std::function<void()> pWork, std::function<void()> pDone = {});
  void SetRunning(bool pRunning);

  std::unique_ptr<Ui::DevBootloaderPage> mUi;
  tProgramMemory& mMemory;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  TBootloaderFeed mFeed;
  tFirmwareUpdate mUpdate;
  tBootloaderProtocol mProtocol;
  tManualTransmission mManual;
};
