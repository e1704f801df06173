// The settings dialog: round trip through the settings file and the language switch.
#include <QApplication>
#include <QTimer>

#include "GuiFixture.h"
#include "dialogs/TFormSettings.h"

using SettingsDialogTest = GuiFixture;

// Follows the settings from the file into the dialog's controls and back. Constructing a dialog
// loads the values and may already report a bad one; the OK click checks them, writes changes and
// switches the language. The prompter records messages instead of waiting for a user, so a test
// can compare their texts. Most tests build the dialog directly, while the last one opens it
// through the main window's menu handler.
TEST_F(SettingsDialogTest, RoundTripOfTheAdapterSettingsChannelAndLanguage) {
  // ResourceHandler is shared beyond the dialog's lifetime, so the starting language is set here
  // and the switch made by OK is still visible after the block.
  ResourceHandler.mLanguageId = 1;
  {
    TFormSettings d(mPrompter);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings"));
    // No settings file exists yet, so these are the dialog's own defaults.
    EXPECT_EQ(d.ui.cbHWType->currentIndex(), 0);
    EXPECT_EQ(d.ui.cbIOAddress->currentText(), QStringLiteral("0378"));
    EXPECT_EQ(d.ui.cbInterrupt->currentText(), QStringLiteral("7"));
    EXPECT_FALSE(d.ui.cbIOAddress->isEnabled());
    EXPECT_EQ(d.ui.cbChannel->currentText(), QStringLiteral("socketcan:can0"));
    EXPECT_GE(d.ui.cbChannel->findText(QStringLiteral("sim")), 0);
    d.ui.cbHWType->setCurrentIndex(2);
    EXPECT_TRUE(d.ui.cbIOAddress->isEnabled());
    d.ui.cbIOAddress->setCurrentText(QStringLiteral("0278"));
    d.ui.cbInterrupt->setCurrentText(QStringLiteral("5"));
    d.ui.cbChannel->setCurrentText(QStringLiteral("sim"));
    d.ui.ComboBoxLanguage->setCurrentIndex(0);
    d.btnSettingsOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(mPrompter.texts(),
            QStringList{QStringLiteral("Settings have been changed. Please restart application!")})
      << "shown in the language the program ran in";
  EXPECT_EQ(ResourceHandler.mLanguageId, 0);
  const QString ini = ReadIni();
  for (const char* key : {"Hardware=2", "I_O_Address=0278", "IRQ=5", "Channel=sim", "Language=0"})
    EXPECT_TRUE(ini.contains(QLatin1String(key))) << key << "\n" << ini.toStdString();

  // The first dialog is gone by now, so the adapter values shown here can only have come through
  // the file.
  TFormSettings again(mPrompter);
  EXPECT_EQ(again.windowTitle(), QStringLiteral("Einstellungen"));
  EXPECT_EQ(again.ui.cbHWType->currentIndex(), 2);
  EXPECT_EQ(again.ui.cbIOAddress->currentText(), QStringLiteral("0278"));
  EXPECT_EQ(again.ui.cbInterrupt->currentText(), QStringLiteral("5"));
  EXPECT_EQ(again.ui.cbChannel->currentText(), QStringLiteral("sim"));
}

// Entry 1 of the hardware list cannot be accepted. No file existed before, so its absence
// afterwards shows that OK stopped before writing anything.
TEST_F(SettingsDialogTest, InvalidHardwareIsRefusedAndNothingIsWritten) {
  ResourceHandler.mLanguageId = 0;
  TFormSettings d(mPrompter);
  d.ui.cbHWType->setCurrentIndex(1);
  d.btnSettingsOKClick();
  EXPECT_EQ(mPrompter.texts(), QStringList{QStringLiteral("Bitte eine gültige CAN-Hardware wählen!")});
  EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(SettingsDialogTest, AnAddressOutsideTheListIsKeptOnOk) {
  WriteIni(QStringLiteral("[PCAN_Settings]\nHardware=2\nI_O_Address=0279\nIRQ=6\n"));
  TFormSettings d(mPrompter);
  // Index -1 means that neither 0279 nor 6 is a list entry. Saving by list index would therefore
  // lose both values.
  EXPECT_EQ(d.ui.cbIOAddress->currentIndex(), -1);
  EXPECT_EQ(d.ui.cbInterrupt->currentIndex(), -1);
  // A real change makes OK write, so the kept address and IRQ are not just the sign of an
  // untouched file.
  d.ui.cbHWType->setCurrentIndex(3);
  d.btnSettingsOKClick();
  const QString ini = ReadIni();
  EXPECT_TRUE(ini.contains(QStringLiteral("Hardware=3")));
  EXPECT_TRUE(ini.contains(QStringLiteral("I_O_Address=0279"))) << ini.toStdString();
  EXPECT_TRUE(ini.contains(QStringLiteral("IRQ=6")));
}

TEST_F(SettingsDialogTest, ANonHexadecimalAddressGivesText194AndKeepsTheFileOnOk) {
  const QString text = QStringLiteral(
      "; my adapter\r\n[PCAN_Settings]\r\nHardware=2\r\nI_O_Address=XYZ\r\nChannel=sim:1=TXB;7=FOREIGN\r\n"
      "[Global]\r\nLanguage=1\r\n");
  WriteIni(text);
  ResourceHandler.mLanguageId = 1;
  TFormSettings d(mPrompter);
  EXPECT_EQ(mPrompter.texts(), QStringList{ResourceHandler.getResourceString(194) +
                                           QStringLiteral("\n[PCAN_Settings] I_O_Address=XYZ")});
  // The unreadable address also discards the valid Hardware=2 beside it, and the controls fall
  // back to 0 and 0378. The channel is still taken from the file.
  EXPECT_EQ(d.ui.cbHWType->currentIndex(), 0);
  EXPECT_EQ(d.ui.cbIOAddress->currentText(), QStringLiteral("0378"));
  EXPECT_EQ(d.ui.cbChannel->currentText(), QStringLiteral("sim:1=TXB;7=FOREIGN"));
  EXPECT_EQ(d.ui.LabelChannel->text(), QStringLiteral("Channel"));
  d.btnSettingsOKClick();
  EXPECT_EQ(mPrompter.texts().size(), 1) << "no second message, no restart request";
  // The controls show 0 and 0378 while the file holds 2 and XYZ, so writing the controls back
  // would overwrite the user's lines. The exact comparison also covers the comment line and the
  // CRLF line ends.
  EXPECT_EQ(ReadIni(), text) << "nothing changes until the user changes a value";
}

TEST_F(SettingsDialogTest, ChoosingEnglishRecaptionsTheMainWindowAtOnce) {
  WriteIni(QStringLiteral("[Global]\nLanguage=0\n"));
  auto& w = Open();
  EXPECT_EQ(w.ui.GroupBoxCAN_Initialization->title(), QStringLiteral("CAN-Bus Initialisierung"));
  // Must be queued before the menu call, which blocks while the dialog is open; the timer then
  // fires inside the dialog's event loop and closes it through OK.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TFormSettings*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->ui.ComboBoxLanguage->setCurrentIndex(1);
    d->btnSettingsOKClick();
  });
  w.MainMenuExtrasSettingsClick();
  EXPECT_EQ(w.ui.GroupBoxCAN_Initialization->title(), QStringLiteral("CAN-Bus Initialization"));
  EXPECT_EQ(w.ui.PageControl->tabText(0), QStringLiteral("Instrument Information"));
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << "unchanged adapter settings need no restart";
}
