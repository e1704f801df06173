/*
 * Shows a frameless about box with the texts that AppUtils supplies for the running executable.
 */
#include "dialogs/TFormAbout.h"

#include <QCoreApplication>

#include "common/tAppUtils.h"

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedWidth(434);
  ui.btnOK->setCursor(Qt::PointingHandCursor);
  connect(ui.btnOK, &QPushButton::clicked, this, &QDialog::accept);

  // Has to come before the labels are filled, since they show version details of this file.
  AppUtils.ReadVersionInfo(QCoreApplication::applicationFilePath());
  ui.lblProjectName->setText(AppUtils.ProjectName());
  ui.lblVerInfo->setText(AppUtils.VersionLine());
  ui.lblCopyright->setText(AppUtils.CopyrightLine());
  ui.lblBuildDate->setText(AppUtils.BuildDateLine());
  ui.lblDevelop->setText(AppUtils.DeveloperLine());
  ui.lblAutoUpdate->clear();
  const QPixmap logo(QStringLiteral(":/AboutLogo"));
  ui.imgORNA->setPixmap(logo);
  // A logo that could not be loaded measures 0 by 0 and stays hidden, as does one of 1 by 1.
  ui.imgORNA->setVisible(logo.width() > 1 || logo.height() > 1);
}

void TFormAbout::ShowAbout() {
  adjustSize();
  exec();
}
