#include "TTabNMTStore.h"

TTabNMTStore::TTabNMTStore(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
