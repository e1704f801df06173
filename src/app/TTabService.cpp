#include "TTabService.h"

TTabService::TTabService(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
