/*
 * Shows the stored adapter settings, time-out and language, and writes changes back on OK. The
 * constructor fills the controls through FormCreate, which keeps the values it read in mStored.
 * That copy is the baseline: the channel note and the OK handler compare the controls with it, and
 * adapter, channel and time-out are written only where they differ. It is read once per object, so
 * it does not follow later changes to the file. After OK, the caller learns through ChangedChannel
 * and TimeoutChanged what has to be applied.
 */
#include "dialogs/TFormSettings.h"

#include <QCanBus>

#include "TMainSettings.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

TFormSettings::TFormSettings(IPrompter& prompter, QWidget* parent) : QDialog(parent), mPrompter(prompter) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(ui.cbHWType, &QComboBox::currentIndexChanged, this, &TFormSettings::cbHWTypeClick);
  connect(ui.btnSettingsOK, &QPushButton::clicked, this, &TFormSettings::btnSettingsOKClick);
  connect(ui.btnSettingsCancel, &QPushButton::clicked, this, &TFormSettings::btnSettingsCancelClick);
  FormCreate();
  // Connected after FormCreate, so filling the channel list does not recompute the note for each
  // intermediate text; FormCreate does that once at its end.
  connect(ui.cbChannel, &QComboBox::currentTextChanged, this, &TFormSettings::UpdateChannelNote);
}

QStringList TFormSettings::AvailableChannels() {
  QStringList channels{QStringLiteral("socketcan:can0")};
  QCanBus* bus = QCanBus::instance();
  for (const QString& plugin : bus->plugins()) {
    for (const QCanBusDeviceInfo& info : bus->availableDevices(plugin)) {
      const QString channel = plugin + QLatin1Char(':') + info.name();
      // The default entry is already in the list, so a plugin that reports socketcan:can0 itself
      // does not add it twice.
      if (!channels.contains(channel)) channels << channel;
    }
  }
  channels << QStringLiteral("sim");
  return channels;
}

// Hardware, address and IRQ stand or fall together: an address that ParseHex refuses resets all
// three to the defaults of Stored. Channel and time-out are read after that reset and so are not
// lost with it.
TFormSettings::Stored TFormSettings::ReadStored() {
  Stored s;
  TMainSettings ini;
  s.hardware = ini.ReadInteger(TMainSettings::kPCAN, QStringLiteral("Hardware"), 0);
  s.address = ini.ReadString(TMainSettings::kPCAN, QStringLiteral("I_O_Address"), QStringLiteral("0378"));
  s.irq = ini.ReadInteger(TMainSettings::kPCAN, QStringLiteral("IRQ"), 7);
  uint32_t address = 0;
  if (!TMainSettings::ParseHex(s.address, address)) {
    // The defaults hold while the dialog is open; OK writes only what the user changed.
    ini.MarkBad(TMainSettings::kPCAN, QStringLiteral("I_O_Address"));
    mPrompter.error(ini.BadValueMessage(194));
    s = Stored();
  }
  const QString channel = ini.ReadString(TMainSettings::kPCAN, QStringLiteral("Channel"), {}).trimmed();
  // A missing or blank channel keeps the default from Stored, so s.channel is not empty.
  if (!channel.isEmpty()) s.channel = channel;
  // A time-out the file does not hold in range shows the default (the window said so at start-up).
  ini.ReadInteger(TMainSettings::kGlobal, QStringLiteral("Timeout"), 500, 1, 65535, s.timeout);
  return s;
}

void TFormSettings::FormCreate() {
  setWindowTitle(T(190));
  ui.LabelHWType->setText(T(191));
  ui.LabelIOAddress->setText(T(192));
  ui.LabelInterrupt->setText(T(193));
  ui.GroupBoxCANHardware->setTitle(T(198));
  ui.GroupBoxLanguage->setTitle(T(195));
  ui.btnSettingsOK->setText(T(196));
  ui.btnSettingsCancel->setText(T(197));
  ui.LabelChannel->setText(T(1001));
  ui.LabelTimeout->setText(T(863));

  mStored = ReadStored();
  const Stored& s = mStored;
  ui.ComboBoxLanguage->setCurrentIndex(ResourceHandler.mLanguageId);
  // An index outside the list becomes -1, no selection, and OK then refuses until the user picks a
  // type.
  ui.cbHWType->setCurrentIndex(s.hardware >= 0 && s.hardware < ui.cbHWType->count() ? s.hardware : -1);
  uint32_t address = 0;
  int item = -1;
  if (TMainSettings::ParseHex(s.address, address)) {
    // Compares numbers, not text: the item "0378" counts as 0x378, so leading zeros in the stored
    // text do not matter. Without a match item stays -1 and the list has no selection.
    for (int i = 0; i < ui.cbIOAddress->count(); ++i)
      if (ui.cbIOAddress->itemText(i).toUInt(nullptr, 16) == address) item = i;
  }
  ui.cbIOAddress->setCurrentIndex(item);
  // findText returns -1 for an IRQ that is not listed; OK then keeps the stored number.
  ui.cbInterrupt->setCurrentIndex(ui.cbInterrupt->findText(QString::number(s.irq)));
  ui.cbChannel->addItems(AvailableChannels());
  ui.cbChannel->setCurrentText(s.channel);
  ui.SpinEditTimeout->setValue(s.timeout);
  UpdateDongleControls();
  UpdateChannelNote();
}

void TFormSettings::ShowChannelContext(const QString& pOverride, const QString& pOpenChannel) {
  mOverride = pOverride;
  mOpenChannel = pOpenChannel;
  UpdateChannelNote();
}

void TFormSettings::UpdateChannelNote() {
  QString note;
  const QString channel = ui.cbChannel->currentText().trimmed();
  // The override comes first, whatever the user types. Otherwise a note appears only for a channel
  // that differs from the stored one, and its wording depends on whether the adapter has a channel
  // open.
  if (!mOverride.isEmpty())
    note = T(2520).arg(mOverride);
  else if (!channel.isEmpty() && channel != mStored.channel)
    note = mOpenChannel.isEmpty() ? T(2521) : T(2522).arg(mOpenChannel);
  ui.LabelChannelNote->setText(note);
  ui.LabelChannelNote->setVisible(!note.isEmpty());
  // The note wraps: its lines get their whole height, and the dialog grows with them.
  QLabel* label = ui.LabelChannelNote;
  // It is as wide as the height is computed for: narrower, its last line would be cut.
  label->setMinimumWidth(note.isEmpty() ? 0 : label->maximumWidth());
  label->setMinimumHeight(note.isEmpty() ? 0 : label->heightForWidth(label->maximumWidth()));
  adjustSize();
}

void TFormSettings::cbHWTypeClick() {
  UpdateDongleControls();
}

void TFormSettings::UpdateDongleControls() {
  // Compares the first 11 characters, the length of "PCAN-DONGLE", so types with a suffix after it
  // count too. Disabled lists keep their selection, which OK still reads.
  const bool dongle = ui.cbHWType->currentText().left(11) == QLatin1String("PCAN-DONGLE");
  ui.LabelIOAddress->setEnabled(dongle);
  ui.LabelInterrupt->setEnabled(dongle);
  ui.cbIOAddress->setEnabled(dongle);
  ui.cbInterrupt->setEnabled(dongle);
}

void TFormSettings::btnSettingsOKClick() {
  // Checked before anything is written: on refusal the dialog stays open and the settings are
  // unchanged.
  if (ui.cbHWType->currentIndex() < 0 || ui.cbHWType->currentText() == QLatin1String("---")) {
    mPrompter.error(T(1029));
    return;
  }
  // Compared with what the dialog showed when it opened, so a value it could not read stays unless changed.
  const Stored& s = mStored;
  // A list without a selection keeps the stored value.
  const QString address = ui.cbIOAddress->currentIndex() >= 0 ? ui.cbIOAddress->currentText() : s.address;
  const int irq = ui.cbInterrupt->currentIndex() >= 0 ? ui.cbInterrupt->currentText().toInt() : s.irq;
  const int hardware = ui.cbHWType->currentIndex();
  TMainSettings ini;
  // One changed value writes all three, so the file holds a complete set: with only the IRQ
  // changed, hardware and address are written again as well.
  if (hardware != s.hardware || address != s.address || irq != s.irq) {
    ini.WriteInteger(TMainSettings::kPCAN, QStringLiteral("Hardware"), hardware);
    ini.WriteString(TMainSettings::kPCAN, QStringLiteral("I_O_Address"), address);
    ini.WriteInteger(TMainSettings::kPCAN, QStringLiteral("IRQ"), irq);
    mPrompter.information(T(1030));
  }
  // The channel is handed to the driver at the next CAN Init.
  const QString channel = ui.cbChannel->currentText().trimmed();
  // Clearing the field does not erase the stored channel; an empty text counts as no change.
  if (!channel.isEmpty() && channel != s.channel) {
    ini.WriteString(TMainSettings::kPCAN, QStringLiteral("Channel"), channel);
    mChangedChannel = channel;
  }
  if (Timeout() != s.timeout) {
    ini.WriteInteger(TMainSettings::kGlobal, QStringLiteral("Timeout"), Timeout());
    mTimeoutChanged = true;
  }
  // Unlike the values above, the language is written on every OK. The handler's mLanguageId is set
  // along with it, so file and running program agree.
  ini.WriteInteger(TMainSettings::kGlobal, QStringLiteral("Language"), ui.ComboBoxLanguage->currentIndex());
  ResourceHandler.mLanguageId = ui.ComboBoxLanguage->currentIndex();
  accept();
}

int TFormSettings::Timeout() const {
  return ui.SpinEditTimeout->value();
}

void TFormSettings::btnSettingsCancelClick() {
  reject();
}
