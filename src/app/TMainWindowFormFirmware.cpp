// The firmware pages of the main window: the firmware update tab and the development page "Bootloader".

#include <QTabWidget>
#include <QVBoxLayout>

#include "DevBootloaderPage.h"
#include "TDeferredPage.h"
#include "TDesignedCaptions.h"
#include "TMainWindowForm.h"
#include "TTabBootloader.h"
#include "TTabEntwicklung.h"
#include "TabBootloaderPage.h"

void TMainWindowForm::AddFirmwarePages() {
  // The development page is taller than the window's default size: it scrolls instead of growing it.
  auto* standIn =
      new TDeferredPage(*tabEntwicklung->ui.PageControlEntwicklung, [this] { firmwareUpdatePage.get(); });
  tabEntwicklung->ui.PageControlEntwicklung->addTab(standIn, QStringLiteral("Bootloader"));
  // Both pages are made together, when either is first shown or reached.
  firmwareUpdatePage.SetMaker([this] { return MakeFirmwarePages(); });
  TabSheetBootloader.SetMaker(
      [this, standIn] {
        auto* dev = new DevBootloaderPage(*mDMU, mProgramm_Memory, mPrompter, *mJobs);
        standIn->ReplaceBy(Scrolled(dev));
        return dev;
      },
      [this](DevBootloaderPage&) { firmwareUpdatePage.get(); });
  tabBootloader->installEventFilter(this);
}

TabBootloaderPage* TMainWindowForm::MakeFirmwarePages() {
  DevBootloaderPage* dev = TabSheetBootloader.get();
  auto* tab = new TabBootloaderPage(*mDMU, mProgramm_Memory, mPrompter, *mJobs);
  qobject_cast<QVBoxLayout*>(tabBootloader->layout())->insertWidget(0, tab, 1);
  tab->InitStrings();
  TDesignedCaptions::Apply(tabBootloader);
  // Memo lines and progress of either page reach both from the development page's feed, also from a job.
  tab->setMemoOutput(dev->output(), [dev] { dev->flushOutput(); });
  connect(dev, &DevBootloaderPage::progressChanged, tab, &TabBootloaderPage::setProgress);
  connect(tab, &TabBootloaderPage::hexFileLoaded, dev, &DevBootloaderPage::updateProgrammierenEnabled);
  connect(dev, &DevBootloaderPage::hexFileLoaded, tab, &TabBootloaderPage::setHexFilePfad);
  connect(dev, &DevBootloaderPage::hexFileLoaded, tab, &TabBootloaderPage::updateProgrammierenEnabled);
  connect(dev, &DevBootloaderPage::progProgrammMemoryChanged, tab, &TabBootloaderPage::setProgProgrammMemory);
  // After an update the node answers again only after a power cycle: the window no longer shows it
  // as connected, and the user connects again once the device runs its new firmware.
  connect(tab, &TabBootloaderPage::deviceRestartNeeded, this,
          [this] { SetComponentState(csWaitForNodeConnect); });
  return tab;
}
