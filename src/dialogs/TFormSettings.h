#pragma once

#include <QDialog>

#include "ui_TFormSettings.h"

class IPrompter;

// The settings dialog: CAN adapter (hardware type, I/O address, interrupt, channel) and language.
class TFormSettings : public QDialog {
  Q_OBJECT
 public:
  TFormSettings(IPrompter& prompter, QWidget* parent = nullptr);

  void cbHWTypeClick();
  void btnSettingsOKClick();
  void btnSettingsCancelClick();
  void UpdateDongleControls();

  // The channels offered: every device the Qt Serial Bus plugins report, then the simulation.
  static QStringList AvailableChannels();

  Ui::TFormSettings ui;

 private:
  struct Stored {
    int hardware = 0;
    QString address = QStringLiteral("0378");
    int irq = 7;
    QString channel = QStringLiteral("socketcan:can0");
  };
  // The stored adapter settings; text 194 and the defaults when they cannot be read.
  Stored ReadStored();
  void FormCreate();

  IPrompter& mPrompter;
  Stored mStored;
};
