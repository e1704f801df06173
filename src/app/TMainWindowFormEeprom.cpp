// The EEPROM pages of the development tab and the diagnosis file of the Help menu.

#include <QScrollArea>

#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "DevelopmentPageOrder.h"
#include "TMainWindowForm.h"
#include "TMonitorFeed.h"
#include "TTabEntwicklung.h"
#include "common/IPrompter.h"
#include "eeprom/DiagnosisFile.h"

void TMainWindowForm::AddEepromPages() {
  // Lines of the EEPROM jobs: they may come from the worker, and the pane keeps following its end.
  auto monitor = [this](const QString& line) { monitorFeed->appendLine(line); };
  TabSheetEEPROM = new DevEepromPage(*mDMU, mPrompter, *mJobs, monitor);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(TabSheetEEPROM);
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, scroll, QStringLiteral("EEPROM"));
  TabSheetEEPROM2 = new DevEeprom2Page(*mDMU, mPrompter, *mJobs);
  InsertDevelopmentPage(tabEntwicklung->ui.PageControlEntwicklung, TabSheetEEPROM2,
                        QStringLiteral("EEPROM 2"));
  connect(ui.MainMenuHilfeDiagnose, &QAction::triggered, this, &TMainWindowForm::MainMenuHilfeDiagnoseClick);
}

void TMainWindowForm::MainMenuHilfeDiagnoseClick() {
  if (mJobs->busy()) return;
  // The file dialog and the messages of the job go through the prompter to the GUI thread; an error
  // raised inside is shown as the window shows every job's errors.
  mJobs->post(this, [this] { DiagnosisFile::WriteDiagnosisFile(*mDMU, mPrompter); });
}
