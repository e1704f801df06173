// The three window states, CAN Init and Close, the exit question and the hidden Node-ID access.
#include <QCloseEvent>

#include "GuiFixture.h"
#include "TSendaroApplication.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "can/tCanBus.h"

using StatesTest = GuiFixture;

namespace {

// What the window shows in one state: nine enabled flags plus right, pages and panelNode, which
// mean "not hidden". Read() and the three tables fill it by position, and since the members are
// all bool the compiler cannot notice a swap: a new or moved member has to change in all four
// places.
struct StateRow {
  bool diagnose, search, baud, init, close, right, nodeEdit, connect, disconnect, pages;
  bool speedSearch, panelNode;
};

// isHidden() tells whether the widget itself was hidden, so the row is right even while the main
// window is not on the screen; isVisible() would be false then for everything in it.
StateRow Read(TMainWindowForm& w) {
  return {w.ui.MainMenuHilfeDiagnose->isEnabled(),
          w.ui.MainMenuFileSearch->isEnabled(),
          w.ui.cbBaudrate->isEnabled(),
          w.ui.btnCAN_Init->isEnabled(),
          w.ui.btnCAN_Close->isEnabled(),
          !w.ui.sbRight->isHidden(),
          w.ui.SpinEditNodeID->isEnabled(),
          w.ui.btnNodeConnect->isEnabled(),
          w.ui.btnNodeDisconnect->isEnabled(),
          !w.ui.PageControl->isHidden(),
          w.ui.SpeedButtonSearch->isEnabled(),
          !w.ui.PanelNode->isHidden()};
}

// Compares member by member with EXPECT, so one run reports each control that differs and not just
// the first. A failure carries the line in here, not the caller's.
void ExpectRow(TMainWindowForm& w, const StateRow& e) {
  const StateRow a = Read(w);
  EXPECT_EQ(a.diagnose, e.diagnose);
  EXPECT_EQ(a.search, e.search);
  EXPECT_EQ(a.baud, e.baud);
  EXPECT_EQ(a.init, e.init);
  EXPECT_EQ(a.close, e.close);
  EXPECT_EQ(a.right, e.right);
  EXPECT_EQ(a.nodeEdit, e.nodeEdit);
  EXPECT_EQ(a.connect, e.connect);
  EXPECT_EQ(a.disconnect, e.disconnect);
  EXPECT_EQ(a.pages, e.pages);
  EXPECT_EQ(a.speedSearch, e.speedSearch);
  EXPECT_EQ(a.panelNode, e.panelNode);
}

// Adapter closed: only the bit rate and CAN Init can be used.
const StateRow kInit{false, false, true, true, false, false, false, false, false, false, false, false};
// Adapter open, no node connected: searching, the node number and Connect are offered, the pages
// stay hidden.
const StateRow kWait{false, true, false, false, true, true, true, true, false, false, true, true};
// Node connected: the pages and the diagnosis file become available, while search, node number and
// Connect are locked until Disconnect.
const StateRow kConnected{true, false, false, false, true, true, false, false, true, true, false, true};

}  // namespace

TEST_F(StatesTest, InitConnectDisconnectAndCloseWalkTheStateTable) {
  auto& w = Open();
  ExpectRow(w, kInit);
  // Left-over input that CAN Init has to clear; checked below.
  w.tabCalibration->ui.EditBoxZeroOffset->setText(QStringLiteral("1,5"));
  w.btnCAN_InitClick();
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join(u'\n').toStdString();
  ExpectRow(w, kWait);
  EXPECT_TRUE(w.tabCalibration->ui.EditBoxZeroOffset->text().isEmpty());

  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  WaitForJobs();
  ExpectRow(w, kConnected);
  // Starts the timer, so that the check after the disconnect has something to see stopped.
  w.tabDeviceInformation->ui.CheckBoxCyclicPressureValue->setChecked(true);
  EXPECT_TRUE(w.TimerCyclicPressureValue.isActive());

  w.btnNodeDisconnectClick();
  // No WaitForJobs() before this check: a disconnect has to change the state within the click,
  // unlike Init, Connect and Close.
  ExpectRow(w, kWait);
  EXPECT_FALSE(w.TimerCyclicPressureValue.isActive()) << "every state change stops the cyclic reading";
  // The texts read from the device outlive the disconnect.
  EXPECT_FALSE(w.tabDeviceInformation->ui.reDeviceInformation->toPlainText().isEmpty());

  w.btnCAN_CloseClick();
  WaitForJobs();
  ExpectRow(w, kInit);
  w.SetComponentState(7);  // no such state: nothing changes
  ExpectRow(w, kInit);
}

TEST_F(StatesTest, FailedInitShowsText130TheDriverTextAndTheChannelsExplanation) {
  // The channel names a transmitter type that does not exist, so opening it fails in the job.
  auto& w = Open(QStringLiteral("sim:1=NOSUCHTYPE"));
  w.btnCAN_InitClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  const QString text = mPrompter.mShown[0].text;
  EXPECT_TRUE(text.startsWith(ResourceHandler.getResourceString(130))) << text.toStdString();
  EXPECT_TRUE(text.contains(u'\n')) << "the library's own explanation follows on a line of its own";
  // A failed Init leaves the window as it was, ready for another try.
  ExpectRow(w, kInit);
}

TEST_F(StatesTest, ANonHexadecimalAddressCountsAsUnreadableSettings) {
  WriteIni(QStringLiteral("[PCAN_Settings]\nI_O_Address=XYZ\n"));
  auto& w = Open();
  w.btnCAN_InitClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  // The box quotes section, key and value as they stand in the file, so the user can find the
  // entry.
  EXPECT_EQ(mPrompter.mShown[0].text,
            ResourceHandler.getResourceString(128) + QStringLiteral("\n[PCAN_Settings] I_O_Address=XYZ"));
  // The bad address is reported but does not stop Init: the adapter is open afterwards.
  ExpectRow(w, kWait);
}

TEST_F(StatesTest, ChoicesAreWrittenToTheSettingsFileAtOnce) {
  auto& w = Open();
  w.ui.cbBaudrate->setCurrentIndex(6);
  w.cbBaudrateChange();
  // No handler is called for the node number: setting the value alone has to reach the file. The
  // file is read while the window is still open, so saving must not wait for the exit.
  w.ui.SpinEditNodeID->setValue(5);
  const QString ini = ReadIni();
  EXPECT_TRUE(ini.contains(QStringLiteral("Last_Bitrate=6"))) << ini.toStdString();
  EXPECT_TRUE(ini.contains(QStringLiteral("Last_NodeID=5"))) << ini.toStdString();
}

TEST_F(StatesTest, ExitAsksAndClosesTheAdapterOnlyOnYes) {
  auto& w = OpenBus();
  mPrompter.mAnswers = {IPrompter::No};
  // A close event starts out accepted, so isAccepted() is false below only if the window refused
  // it.
  QCloseEvent no;
  QCoreApplication::sendEvent(&w, &no);
  EXPECT_FALSE(no.isAccepted());
  EXPECT_TRUE(w.ui.btnCAN_Close->isEnabled());
  mPrompter.mAnswers = {IPrompter::Yes};
  QCloseEvent yes;
  QCoreApplication::sendEvent(&w, &yes);
  // The adapter is closed in a job; the window closes after it, without asking again.
  WaitForJobs();
  EXPECT_FALSE(tCanBus::process().isOpen());
  // One question for each of the two close events; a third box would mean that the close after the
  // job asked again.
  EXPECT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_EQ(mPrompter.mShown[0].text, ResourceHandler.getResourceString(129));
}

TEST_F(StatesTest, HiddenNodeIdAccessNeedsAllThreeKeysAndADevelopmentPage) {
  const auto all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
  auto& plain = OpenBus();
  plain.LabelNodeIDMouseDown(Qt::RightButton, all);
  EXPECT_TRUE(plain.ui.PageControl->isHidden()) << "no development page visible";

  // Settings, node in the field, node the device object gets.
  const struct {
    const char* ini;
    int field, node;
  } cases[] = {{"[Global]\nExpert=1\n", 9, 1}, {"[Global]\nBootloader=1\n", 9, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(QString::fromLatin1(c.ini));
    auto& w = OpenBus();
    w.ui.SpinEditNodeID->setValue(c.field);
    // Two near misses, first without Alt, then with the wrong mouse button; neither may open the
    // pages.
    w.LabelNodeIDMouseDown(Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    w.LabelNodeIDMouseDown(Qt::LeftButton, all);
    EXPECT_TRUE(w.ui.PageControl->isHidden());
    w.LabelNodeIDMouseDown(Qt::RightButton, all);
    EXPECT_FALSE(w.ui.PageControl->isHidden());
    WaitForJobs();  // the device object changes in a job
    EXPECT_EQ(w.mDMU->DMUType(), dtTXB);
    EXPECT_EQ(w.mDMU->mNodeID, c.node);
    // Pages shown while Connect is still enabled is a mix that none of the three state tables has:
    // the access bypasses the state change.
    EXPECT_TRUE(w.ui.btnNodeConnect->isEnabled()) << "the state stays";
  }
}

TEST(ErrorGuard, ShowsTheMessageAndLetsTheProgramGoOn) {
  ScriptedPrompter prompter;
  EXPECT_FALSE(
      TSendaroApplication::Guarded(&prompter, [] { throw eUtils(QStringLiteral("Division durch Null")); }));
  // A call that throws nothing gives true and adds no box, which is why one box is expected in
  // total.
  EXPECT_TRUE(TSendaroApplication::Guarded(&prompter, [] {}));
  ASSERT_EQ(prompter.mShown.size(), 1);
  EXPECT_EQ(prompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_EQ(prompter.mShown[0].text, QStringLiteral("Division durch Null"));
}
