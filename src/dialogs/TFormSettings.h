#pragma once

#include <QDialog>

#include "ui_TFormSettings.h"

class IPrompter;

// The settings dialog: CAN adapter (hardware type, I/O address, interrupt, channel) and language. A note
// under the channel says when the command line's channel overrides the stored one for this run, and that
// a changed channel takes effect at the next CAN Init.
class TFormSettings : public QDialog {
  Q_OBJECT
 public:
  TFormSettings(IPrompter& prompter, QWidget* parent = nullptr);

  void cbHWTypeClick();
  void btnSettingsOKClick();
  void btnSettingsCancelClick();
  void UpdateDongleControls();
  // pOverride: the channel given on the command line for this run (empty: none); pOpenChannel: the
  // channel the adapter has open (empty: closed). Both only feed the note under the channel.
  void ShowChannelContext(const QString& pOverride, const QString& pOpenChannel);
  void UpdateChannelNote();
  // The channel OK stored, when it differs from the one stored before (else empty).
  QString ChangedChannel() const { return mChangedChannel; }
  // The SDO time-out in ms the dialog shows ([Global] Timeout; OK stores it when it was changed).
  int Timeout() const;
  // OK stored a changed time-out.
  bool TimeoutChanged() const { return mTimeoutChanged; }

  // The channels offered: the default socketcan:can0 first, then every other device the Qt Serial Bus
  // plugins report, then the simulation.
  static QStringList AvailableChannels();

  Ui::TFormSettings ui;

 private:
  struct Stored {
    int hardware = 0;
    QString address = QStringLiteral("0378");
    int irq = 7;
    QString channel = QStringLiteral("socketcan:can0");
    int timeout = 500;
  };
  // The stored adapter settings; text 194 and the defaults when they cannot be read.
  Stored ReadStored();
  void FormCreate();

  IPrompter& mPrompter;
  Stored mStored;
  QString mOverride;
  QString mOpenChannel;
  QString mChangedChannel;
  bool mTimeoutChanged = false;
};
