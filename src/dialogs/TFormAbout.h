#pragma once

#include <QDialog>

#include "ui_TFormAbout.h"

// The about box: program name, version, build date and the logo.
class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* parent = nullptr);

  // Shows the box modally.
  void ShowAbout();

  Ui::TFormAbout ui;
};
