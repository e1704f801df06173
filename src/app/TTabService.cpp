#include "TTabService.h"

#include "common/tPathes.h"
#include "dialogs/TFactoryCalibrationForm.h"

TTabService::TTabService(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  connect(ui.ButtonStartFactoryCalibration, &QPushButton::clicked, this,
          &TTabService::ButtonStartFactoryCalibrationClick);
}

void TTabService::Attach(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  mJobs = &pJobs;
}

void TTabService::ButtonStartFactoryCalibrationClick() {
  // The dialog reads the type plate in a job first and shows itself (window-modal) only then, so it
  // lives on the heap until it has finished.
  auto* dialog = new TFactoryCalibrationForm(*mPrompter, *mJobs, Pathes.GetDataPath(), window());
  ui.ButtonStartFactoryCalibration->setEnabled(false);
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    ui.ButtonStartFactoryCalibration->setEnabled(true);
    dialog->deleteLater();
  });
  dialog->Calibration(*mDMU);
}
