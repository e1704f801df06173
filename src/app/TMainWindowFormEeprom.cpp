// The EEPROM pages of the development tab and the diagnosis file of the Help menu.

#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "TDeferredPage.h"
#include "TMainWindowForm.h"
#include "TMonitorFeed.h"
#include "common/IPrompter.h"
#include "eeprom/DiagnosisFile.h"

void TMainWindowForm::AddEepromPages() {
  TDeferredPage* standIn = AddDeferredPage(QStringLiteral("EEPROM"), [this] { TabSheetEEPROM.get(); });
  TabSheetEEPROM.SetMaker([this, standIn] {
    // Lines of the EEPROM jobs: they may come from the worker, and the pane keeps following its end.
    auto monitor = [this](const QString& line) { monitorFeed->appendLine(line); };
    auto* page = new DevEepromPage(*mDMU, mPrompter, *mJobs, monitor);
    standIn->ReplaceBy(Scrolled(page));
    return page;
  });
  TDeferredPage* standIn2 = AddDeferredPage(QStringLiteral("EEPROM 2"), [this] { TabSheetEEPROM2.get(); });
  TabSheetEEPROM2.SetMaker([this, standIn2] {
    auto* page = new DevEeprom2Page(*mDMU, mPrompter, *mJobs);
    standIn2->ReplaceBy(page);
    return page;
  });
  connect(ui.MainMenuHilfeDiagnose, &QAction::triggered, this, &TMainWindowForm::MainMenuHilfeDiagnoseClick);
}

void TMainWindowForm::MainMenuHilfeDiagnoseClick() {
  if (mJobs->busy()) return;
  // The file dialog and the messages of the job go through the prompter to the GUI thread; an error
  // raised inside is shown as the window shows every job's errors.
  mJobs->post(this, [this] { DiagnosisFile::WriteDiagnosisFile(*mDMU, mPrompter); });
}
