// Which channel is open: the status bar while the adapter is open, and the settings dialog's note on
// when a channel takes effect (the command line's for this run, a changed one at the next CAN Init).
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "GuiFixture.h"
#include "TChannelStatus.h"
#include "dialogs/TFormSettings.h"

namespace {

// Checks what the user is told about the channel in use, in the status bar label and in the
// settings dialog's note. The window tests open a simulated or deliberately wrong channel, press
// CAN Init and wait for the jobs before they look at the label. The dialog tests choose a channel
// and compare the note, once on a dialog of their own and once through the window's menu. Label
// and T look up the window and the language anew at the call, so they follow when a loop replaces
// the window.
class ChannelStatusTest : public GuiFixture {
 protected:
  static QString T(int id) { return ResourceHandler.getResourceString(id); }
  QLabel* Label() { return mWindow->channelStatus->Label(); }
};

TEST_F(ChannelStatusTest, TheStatusBarNamesTheOpenChannelAndBitRateUntilClose) {
  const QString channel = QStringLiteral("sim:1=TXB");
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    WriteIni(QStringLiteral("[Global]\nLanguage=%1\n").arg(language));
    auto& w = Open(channel);
    // isVisibleTo asks whether the label would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(Label()->isVisibleTo(&w)) << "nothing is open yet";
    w.ui.cbBaudrate->setCurrentIndex(2);  // 500 kbit/s
    w.btnCAN_InitClick();
    WaitForJobs();
    ASSERT_TRUE(w.ui.btnCAN_Close->isEnabled());
    EXPECT_TRUE(Label()->isVisibleTo(&w));
    EXPECT_EQ(Label()->text(), T(2510).arg(channel, QStringLiteral("500 kbit/s")));
    EXPECT_TRUE(Label()->text().contains(channel));

    // Connecting and disconnecting keep it; CAN Close takes it away and says so.
    w.ui.SpinEditNodeID->setValue(1);
    w.btnNodeConnectClick();
    WaitForJobs();
    w.btnNodeDisconnectClick();
    EXPECT_TRUE(Label()->isVisibleTo(&w));
    w.btnCAN_CloseClick();
    WaitForJobs();
    EXPECT_FALSE(Label()->isVisibleTo(&w));
    EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), T(2511).arg(channel));
    // Destroys this window before the next round writes another language and opens a new one.
    mWindow.reset();
  }
}

TEST_F(ChannelStatusTest, AChannelThatDoesNotOpenIsNotShown) {
  // The simulation knows no such type, so CAN Init fails: Close stays disabled, one message
  // appears and the label stays hidden.
  auto& w = Open(QStringLiteral("sim:1=NOSUCHTYPE"));
  w.btnCAN_InitClick();
  WaitForJobs();
  ASSERT_FALSE(w.ui.btnCAN_Close->isEnabled());
  EXPECT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_FALSE(Label()->isVisibleTo(&w));
}

TEST_F(ChannelStatusTest, TheSettingsDialogSaysWhenAChannelTakesEffect) {
  // Must precede the table below, because T resolves the texts while the table is being built.
  ResourceHandler.mLanguageId = 1;
  WriteIni(QStringLiteral("[PCAN_Settings]\nChannel=sim\n"));
  // The command line's channel wins over the rest and gives text 2520 whether or not the choice
  // changed. Without it a changed choice gives 2521 when nothing is open and 2522 with the open
  // channel's name, and an unchanged one gives no note.
  const struct {
    const char* what;
    QString override, open, chosen, note;
  } cases[] = {
      {"stored channel kept", {}, {}, QStringLiteral("sim"), {}},
      {"changed, adapter closed", {}, {}, QStringLiteral("socketcan:can1"), T(2521)},
      {"changed, adapter open",
       {},
       QStringLiteral("sim"),
       QStringLiteral("socketcan:can1"),
       T(2522).arg(QStringLiteral("sim"))},
      {"command line, unchanged",
       QStringLiteral("sim:1=TXB"),
       {},
       QStringLiteral("sim"),
       T(2520).arg(QStringLiteral("sim:1=TXB"))},
      {"command line, changed", QStringLiteral("sim:1=TXB"), QStringLiteral("sim:1=TXB"),
       QStringLiteral("socketcan:can1"), T(2520).arg(QStringLiteral("sim:1=TXB"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFormSettings d(mPrompter);
    d.ShowChannelContext(c.override, c.open);
    // Comes after ShowChannelContext, so the note has to follow the choice while the dialog is in
    // use.
    d.ui.cbChannel->setCurrentText(c.chosen);
    EXPECT_EQ(d.ui.LabelChannelNote->text(), c.note);
    EXPECT_EQ(d.ui.LabelChannelNote->isVisibleTo(&d), !c.note.isEmpty());
  }
  EXPECT_TRUE(T(2520).contains(QStringLiteral("--channel")));
}

TEST_F(ChannelStatusTest, AChannelStoredFromTheWindowIsConfirmedInTheStatusBar) {
  const QString override = QStringLiteral("sim:1=TXB");
  const QString chosen = QStringLiteral("socketcan:can1");
  const struct {
    const char* what;
    QString override, note, message;
  } cases[] = {
      {"stored channel", {}, T(2522).arg(QStringLiteral("sim")), T(2512).arg(chosen)},
      {"command line", override, T(2520).arg(override), T(2520).arg(override)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(QStringLiteral("[Global]\nLanguage=1\n[PCAN_Settings]\nChannel=sim\n"));
    auto& w = OpenBus(c.override);
    // Taken before the dialog runs, to prove afterwards that storing another channel did not touch
    // the open one.
    const QString open = w.CurrentChannel();
    QString note;
    // The menu click below blocks in the modal dialog, so the dialog's steps are queued first and
    // run inside its event loop. The note is copied before OK, as the dialog is out of reach once
    // the click returns.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TFormSettings*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->ui.cbChannel->setCurrentText(chosen);
      note = d->ui.LabelChannelNote->text();
      d->btnSettingsOKClick();
    });
    w.MainMenuExtrasSettingsClick();
    EXPECT_EQ(note, c.note);
    // The choice is stored even when the command line's channel rules this run.
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("Channel=") + chosen));
    EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), c.message);
    EXPECT_EQ(Label()->text(), T(2510).arg(open, w.ui.cbBaudrate->currentText()))
        << "the open channel stays what it is";
    w.btnCAN_CloseClick();
    WaitForJobs();
    mWindow.reset();
  }
}

}  // namespace
