/*
 * Builds the page's controls from its form and adds nothing else.
 */
#include "TTabEntwicklung.h"

TTabEntwicklung::TTabEntwicklung(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
}
