/*
 * Builds the page's controls; the window's handlers do the rest.
 */
#include "TTabBootloader.h"

TTabBootloader::TTabBootloader(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
