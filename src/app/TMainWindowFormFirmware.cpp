// The firmware pages of the main window: the firmware update tab and the development page "Bootloader".

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "DevBootloaderPage.h"
#include "TMainWindowForm.h"
#include "TTabBootloader.h"
#include "TTabEntwicklung.h"
#include "TabBootloaderPage.h"

void TMainWindowForm::AddFirmwarePages() {
  firmwareUpdatePage = new TabBootloaderPage(*mDMU, mProgramm_Memory, mPrompter, *mJobs);
  auto* tabLayout = qobject_cast<QVBoxLayout*>(tabBootloader->layout());
  tabLayout->insertWidget(0, firmwareUpdatePage, 1);

  TabSheetBootloader = new DevBootloaderPage(*mDMU, mProgramm_Memory, mPrompter, *mJobs);
  // The development page is taller than the window's default size: it scrolls instead of growing it.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(TabSheetBootloader);
  tabEntwicklung->ui.PageControlEntwicklung->addTab(scroll, QStringLiteral("Bootloader"));

  TabBootloaderPage* tab = firmwareUpdatePage;
  DevBootloaderPage* dev = TabSheetBootloader;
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
}
