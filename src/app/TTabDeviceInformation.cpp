#include "TTabDeviceInformation.h"

TTabDeviceInformation::TTabDeviceInformation(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
