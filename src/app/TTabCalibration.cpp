#include "TTabCalibration.h"

TTabCalibration::TTabCalibration(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
