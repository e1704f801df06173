#include "TTabDeviceSettings.h"

TTabDeviceSettings::TTabDeviceSettings(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
