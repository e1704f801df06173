#include "TTabService.h"

#include "common/tPathes.h"
#include "dialogs/TFactoryCalibrationForm.h"

TTabService::TTabService(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  connect(ui.ButtonStartFactoryCalibration, &QPushButton::clicked, this,
          &TTabService::ButtonStartFactoryCalibrationClick);
}

void TTabService::Attach(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
}

void TTabService::ButtonStartFactoryCalibrationClick() {
  TFactoryCalibrationForm dialog(*mPrompter, Pathes.GetDataPath(), window());
  dialog.Calibration(*mDMU);
}
