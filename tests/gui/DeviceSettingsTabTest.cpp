// Communication settings, filter and PDO groups of the device-settings tab, and the NMT / Store tab.
#include <QLocale>
#include <QStatusBar>
#include <bit>

#include "GuiFixture.h"
#include "TTabDeviceSettings.h"
#include "TTabNMTStore.h"
#include "sim/transmitters/SimTransmitter.h"

namespace {

// Records every frame on the simulated bus (look at it through all()).
class Frames : public sim::SimEndpoint {
 public:
  // Attaches through OnSim, as the bus belongs to the simulation. Frames are recorded from this
  // moment on, so tests create the recorder after connecting to leave the connect traffic out.
  Frames() {
    OnSim([this](sim::Simulation& s) { s.bus().attach(this); });
  }
  // The bus holds a plain pointer to this object, so it must be detached before the object goes.
  ~Frames() override {
    OnSim([this](sim::Simulation& s) { s.bus().detach(this); });
  }
  void receive(const CanMsg& msg) override { mAll.push_back(msg); }
  // Returns a copy made on the simulation's side, so the caller can walk through it while new
  // frames arrive.
  std::vector<CanMsg> all() const {
    return OnSim([this] { return mAll; });
  }

 private:
  std::vector<CanMsg> mAll;
};

class DeviceSettingsTabTest : public GuiFixture {
 protected:
  // Gives nullptr when no node has that ID. The pointer leads into the running simulation, so the
  // tests call this and use the result inside OnSim.
  sim::SimCanOpenNode* Node(int id) { return sim::Simulation::instance().node(uint8_t(id)); }
  Ui::TabDeviceSettings& Ds() { return mWindow->tabDeviceSettings->ui; }
  TTabDeviceSettings& Tab() { return *mWindow->tabDeviceSettings; }
  QString T(int id) { return ResourceHandler.getResourceString(id); }
  // Connects at the node ID of the connection bar; true when identified.
  bool Reconnect(int node) {
    mWindow->ui.SpinEditNodeID->setValue(node);
    mWindow->btnNodeConnectClick();
    WaitForJobs();
    return mWindow->ui.btnNodeDisconnect->isEnabled();
  }
};

TEST_F(DeviceSettingsTabTest, NewNodeIdTakesEffectAtTheResetAndReconnectingThereWorks) {
  for (int node : {1, 2, 3}) {  // TX-B, TX-A, M-7* (which stores behind its access code)
    SCOPED_TRACE(node);
    auto& w = Connected(node);
    mPrompter.mShown.clear();
    // The IDs 21, 22 and 23 differ from the current ones, which is what enables the save button.
    Ds().SpinEditNewNodeID->setValue(20 + node);
    EXPECT_TRUE(Ds().btnSaveDeviceSettings->isEnabled());
    Tab().btnSaveDeviceSettingsClick();
    WaitForJobs();
    ASSERT_EQ(mPrompter.mShown.size(), 2) << mPrompter.texts().join('|').toStdString();
    EXPECT_EQ(mPrompter.mShown[0].text, T(141));
    EXPECT_EQ(mPrompter.mShown[0].buttons, IPrompter::Ok | IPrompter::Cancel);
    EXPECT_EQ(mPrompter.mShown[1].text, T(1205).arg(20 + node)) << "no re-initialisation question";
    EXPECT_TRUE(w.ui.btnNodeConnect->isEnabled()) << "disconnected";
    EXPECT_TRUE(w.ui.btnCAN_Close->isEnabled()) << "the adapter stays open";
    EXPECT_EQ(w.ui.SpinEditNodeID->value(), 20 + node);
    // The node has left its old ID. The window has already put the new one in the connection bar,
    // so the connect below needs no further input.
    EXPECT_EQ(OnSim([&] { return Node(node); }), nullptr);
    w.btnNodeConnectClick();
    WaitForJobs();
    EXPECT_TRUE(w.ui.btnNodeDisconnect->isEnabled()) << "found at the new node ID";
    w.mCAN.Close();
  }
}

TEST_F(DeviceSettingsTabTest, NewBitRateClosesTheAdapterAndReconnectingAtItWorks) {
  auto& w = Connected(1);
  Frames frames;
  // Setting the index is followed by an explicit call of the change handler, and the save comes
  // after both.
  Ds().cbNewBitrate->setCurrentIndex(4);  // 125 kbit/s
  Tab().cbNewBitrateChange();
  Tab().btnSaveDeviceSettingsClick();
  WaitForJobs();
  // The unchanged node ID is written first, then the bit rate.
  std::vector<uint16_t> writes;
  // Picks the write requests to node 1: SDO requests go to 0x600 plus the node ID, and the top
  // three bits of the first byte are 0x20 for a download, while a read has 0x40. The object index
  // follows low byte first, so 0x21 0x23 is 0x2321.
  for (const CanMsg& m : frames.all())
    if (m.Id == 0x601 && (m.Data[0] & 0xE0) == 0x20) writes.push_back(uint16_t(m.Data[1] | m.Data[2] << 8));
  EXPECT_EQ(writes, (std::vector<uint16_t>{0x2320, 0x2321}));
  // The adapter was closed and set to the new rate; the question says so and offers the next step, which
  // Yes takes: CAN Init at the new rate, then Connect.
  ASSERT_EQ(mPrompter.texts(),
            (QStringList{T(141), T(143), T(864).arg(1).arg(w.ui.cbBaudrate->itemText(4))}));
  EXPECT_EQ(mPrompter.mShown[2].buttons, IPrompter::Yes | IPrompter::No);
  EXPECT_EQ(w.ui.cbBaudrate->currentIndex(), 4);
  EXPECT_TRUE(w.ui.btnNodeDisconnect->isEnabled()) << "the node runs at 125 kbit/s now and is connected";
  // With the adapter at 125 kbit/s, only the node that was changed can still be reached.
  EXPECT_FALSE(Reconnect(2)) << "the others still run at 250 kbit/s";
  EXPECT_TRUE(Reconnect(1));
}

TEST_F(DeviceSettingsTabTest, CancelRestoresTheFieldsAndUnchangedValuesSendNothing) {
  auto& w = Connected(1);
  Frames frames;
  Ds().SpinEditNewNodeID->setValue(9);
  Ds().cbNewBitrate->setCurrentIndex(2);
  // Queued for the question that the save asks first; later questions in this test get no prepared
  // answer.
  mPrompter.mAnswers << IPrompter::Cancel;
  Tab().btnSaveDeviceSettingsClick();
  WaitForJobs();
  // Back to the device's own values: node ID 1 and list index 3, which is 250 kbit/s.
  EXPECT_EQ(Ds().SpinEditNewNodeID->value(), 1);
  EXPECT_EQ(Ds().cbNewBitrate->currentIndex(), 3);
  EXPECT_TRUE(frames.all().empty());

  mPrompter.mShown.clear();
  // Nothing differs from the device now. The question still appears, but confirming it puts no
  // frame on the bus.
  Tab().btnSaveDeviceSettingsClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{T(141)});
  EXPECT_TRUE(frames.all().empty());
  EXPECT_TRUE(w.ui.btnNodeDisconnect->isEnabled());
}

// Follows the event timer through store, reset and restore: 500 is set and stored and survives the
// reset, the restore alone leaves it at 500, and only the reset after that brings the factory's
// 1000. The last part makes the node refuse both commands.
TEST_F(DeviceSettingsTabTest, StoreAndRestoreAcrossAReset) {
  auto& w = Connected(1);
  auto& nmt = *w.tabNMTStore;
  uint32_t err = 0;
  // Set directly through the device object, without storing, so that keeping the value depends on
  // the store button alone.
  ASSERT_EQ(InJob([&] { return w.mDMU->SetEventTimer(500, err); }), SDO_OK);
  nmt.btnStoreParametersClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{T(146)});
  nmt.btnResetNodeClick();
  WaitForJobs();
  EXPECT_TRUE(w.ui.MainStatusBar->currentMessage().startsWith(T(1202))) << "a sent command is reported";
  uint16_t timer = 0;
  ASSERT_EQ(InJob([&] { return w.mDMU->GetEventTimer(timer, err); }), SDO_OK);
  EXPECT_EQ(timer, 500) << "stored: kept over the reset";

  mPrompter.mShown.clear();
  nmt.btnRestoreDefaultParametersClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Warning);  // the question before
  EXPECT_TRUE(mPrompter.mShown[1].text.startsWith(T(148)));
  ASSERT_EQ(InJob([&] { return w.mDMU->GetEventTimer(timer, err); }), SDO_OK);
  EXPECT_EQ(timer, 500) << "the factory values come with the reset";
  nmt.btnResetNodeClick();
  WaitForJobs();
  ASSERT_EQ(InJob([&] { return w.mDMU->GetEventTimer(timer, err); }), SDO_OK);
  EXPECT_EQ(timer, 1000);

  // Failures: store is an information, restore an error box, each with the device's reason.
  mPrompter.mShown.clear();
  // From here on the simulated node answers requests with this abort code, so both buttons fail
  // for the same known reason.
  OnSim([&] { Node(1)->faults().abortCode = 0x08000020; });
  nmt.btnStoreParametersClick();
  WaitForJobs();
  nmt.btnRestoreDefaultParametersClick();
  WaitForJobs();
  // The store gives one message, the restore two: its question and then the error.
  ASSERT_EQ(mPrompter.mShown.size(), 3);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(T(147)));
  EXPECT_EQ(mPrompter.mShown[1].kind, IPrompter::Kind::Warning);
  EXPECT_EQ(mPrompter.mShown[2].kind, IPrompter::Kind::Error);
  EXPECT_TRUE(mPrompter.mShown[2].text.startsWith(T(149)));
  EXPECT_TRUE(mPrompter.mShown[2].text.contains(tCANopenPEAK::DecodeSDOAbortCode(0x08000020)));
}

TEST_F(DeviceSettingsTabTest, NmtButtonsSendTheirCommands) {
  auto& w = Connected(1);
  auto& nmt = *w.tabNMTStore;
  using S = sim::SimCanOpenNode::NmtState;
  nmt.btnEnterOpModeClick();
  // Must be checked before WaitForJobs; afterwards the command is done and the page is enabled
  // again.
  EXPECT_FALSE(nmt.isEnabled()) << "no second command while one is on its way";
  WaitForJobs();
  EXPECT_TRUE(nmt.isEnabled());
  // The state is read from the simulated node, which proves that the command arrived and not just
  // that the button was handled.
  EXPECT_EQ(OnSim([&] { return Node(1)->nmtState(); }), S::Operational);
  nmt.btnEnterStoppedModeClick();
  WaitForJobs();
  EXPECT_EQ(OnSim([&] { return Node(1)->nmtState(); }), S::Stopped);
  nmt.btnEnterPreOpModeClick();
  WaitForJobs();
  EXPECT_EQ(OnSim([&] { return Node(1)->nmtState(); }), S::PreOperational);
  // Goes to Operational first, since resetting the communication ends in PreOperational and would
  // otherwise change nothing visible.
  nmt.btnEnterOpModeClick();
  WaitForJobs();
  nmt.btnResetCommunicationClick();
  WaitForJobs();
  EXPECT_EQ(OnSim([&] { return Node(1)->nmtState(); }), S::PreOperational);
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  // Makes the bus refuse the write with a full transmit queue, so the command fails in the adapter
  // and the message carries the adapter's error text.
  OnSim([&] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_QXMTFULL, 0, 1); });
  nmt.btnResetNodeClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{tCANopenPEAK::DecodePEAKError(CAN_ERR_QXMTFULL)});
}

// The field counts in tens of milliseconds while the device keeps milliseconds: 1000 is shown as
// 100, and an entry of 25 is written as 250. Sub-index 2 holds the transmission type, 254 for
// cyclic, or the number of SYNCs when synchronous.
TEST_F(DeviceSettingsTabTest, PdoSettingsOfATxaScaleTheEventTimerByTen) {
  auto& w = Connected(2);
  ASSERT_EQ(w.mDMU->DMUType(), dtTXA);
  EXPECT_EQ(Ds().LabelEventTimer->text(), QStringLiteral("* 10 ms (Event-Timer)"));
  EXPECT_EQ(Ds().SpinEditEventTimer->value(), 100) << "the device's 1000 ms";
  EXPECT_TRUE(Ds().RadioButtonTransCycl->isChecked());
  EXPECT_TRUE(Ds().SpinEditEventTimer->isEnabled());
  // The two number fields exclude each other: the radio button decides which of them can be
  // edited.
  EXPECT_FALSE(Ds().SpinEditTransSync->isEnabled());
  Ds().SpinEditEventTimer->setValue(25);
  Tab().ButtonSaveTransPDOClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), (QStringList{T(62), T(146)}));
  EXPECT_EQ(mPrompter.mShown[0].buttons, IPrompter::Yes | IPrompter::Cancel);
  EXPECT_EQ(OnSim([&] { return Node(2)->value(0x1800, 5); }), 250u)
      << "written, stored and kept over the reset";
  EXPECT_EQ(OnSim([&] { return Node(2)->value(0x1800, 2); }), 254u);

  // Synchronous every 5th SYNC.
  Ds().RadioButtonTransSync->setChecked(true);
  EXPECT_TRUE(Ds().SpinEditTransSync->isEnabled());
  EXPECT_FALSE(Ds().SpinEditEventTimer->isEnabled());
  Ds().SpinEditTransSync->setValue(5);
  Tab().ButtonSaveTransPDOClick();
  WaitForJobs();
  // The entered 5 is itself the transmission type.
  EXPECT_EQ(OnSim([&] { return Node(2)->value(0x1800, 2); }), 5u);
}

// Unlike on the TX-A the field is in milliseconds, so 250 is written as 250. Remote transmission
// is type 253. Saving ends with a reset, after which the node starts in Operational because the
// auto-operational flag was stored with the rest.
TEST_F(DeviceSettingsTabTest, PdoSettingsOfATxbWithRemoteAndAutoOperational) {
  auto& w = Connected(1);
  EXPECT_EQ(Ds().LabelEventTimer->text(), QStringLiteral("ms (Event-Timer)"));
  EXPECT_EQ(Ds().SpinEditEventTimer->value(), 1000);
  Ds().SpinEditEventTimer->setValue(250);
  Ds().RadioButtonTransRemote->setChecked(true);
  Ds().CheckBoxAutoOp->setChecked(true);
  Tab().ButtonSaveTransPDOClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), (QStringList{T(62), T(146)}));
  EXPECT_EQ(OnSim([&] { return Node(1)->value(0x1800, 5); }), 250u);
  EXPECT_EQ(OnSim([&] { return Node(1)->value(0x1800, 2); }), 253u);
  EXPECT_EQ(OnSim([&] { return Node(1)->value(0x2330, 0); }), 1u);
  EXPECT_EQ(OnSim([&] { return Node(1)->nmtState(); }), sim::SimCanOpenNode::NmtState::Operational)
      << "auto-operational at the reset";
  // The device object must hold the new value too, as the tab fills its field from it.
  EXPECT_EQ(w.mDMU->EventTimer(), 250);

  // Declined: nothing is written.
  Frames frames;
  mPrompter.mAnswers << IPrompter::Cancel;
  Tab().ButtonSaveTransPDOClick();
  WaitForJobs();
  EXPECT_TRUE(frames.all().empty());

  // A store that fails: text 147, and no reset.
  mPrompter.mShown.clear();
  // Refuses just the store command; the settings before it are still written, so the failure falls
  // between writing and the reset.
  OnSim([&] { Node(1)->find(0x1010, 1)->onWrite = [](uint32_t) -> uint32_t { return 0x08000020; }; });
  Tab().ButtonSaveTransPDOClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), (QStringList{T(62), T(147)}));
  EXPECT_EQ(mPrompter.mShown[1].kind, IPrompter::Kind::Information);
  bool reset = false;
  // Identifier 0 carries the NMT commands, and 0x81 is the one that resets a node.
  for (const CanMsg& m : frames.all()) reset = reset || (m.Id == 0 && m.Data[0] == 0x81);
  EXPECT_FALSE(reset);
}

TEST_F(DeviceSettingsTabTest, FilterSaveWritesTypeAndCutoffAndRefusesWithoutCutoff) {
  auto& w = Connected(2);  // TX-A 02.00: the filter group
  ASSERT_FALSE(Ds().GroupBoxFilterTXA->isHidden());
  const QLocale locale = QLocale::system();
  Ds().CheckBoxFilterTXAEin->setChecked(false);
  // The click handler is called explicitly, since setChecked does not count as a user's click.
  Tab().CheckBoxFilterTXAEinClick();
  WaitForJobs();
  EXPECT_TRUE(Ds().ButtonSaveFilterTXA->isEnabled());
  // The list shows its frequencies in the system's notation, so the entry is looked up as "2.5" or
  // "2,5" accordingly.
  Ds().ComboBoxGrenzfrequenz->setCurrentIndex(Ds().ComboBoxGrenzfrequenz->findText(locale.toString(2.5)));
  Tab().ButtonSaveFilterTXAClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), (QStringList{T(56), T(1203)}));
  EXPECT_EQ(OnSim([&] { return Node(2)->value(0x61A0, 1); }), 0u);
  // The node keeps the frequency as the raw 32 bits of a float. 2.5 is exactly representable, so
  // it can be compared without a tolerance.
  EXPECT_EQ(std::bit_cast<float>(OnSim([&] { return Node(2)->value(0x61A1, 1); })), 2.5f);
  EXPECT_EQ(w.mDMU->FilterConstant(), 2.5f);

  // No cut-off frequency selected: refused before anything is written, and the message says what is missing.
  Frames frames;
  mPrompter.mShown.clear();
  Ds().CheckBoxFilterTXAEin->setChecked(true);
  // An index of -1 clears the selection, which is the state the save has to refuse.
  Ds().ComboBoxGrenzfrequenz->setCurrentIndex(-1);
  Tab().ButtonSaveFilterTXAClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(), QStringList{T(1201)});
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_TRUE(frames.all().empty());
  // Still off from the first save, although the box is ticked now.
  EXPECT_EQ(OnSim([&] { return Node(2)->value(0x61A0, 1); }), 0u);

  // A refused write: text 142 with the device's reason.
  mPrompter.mShown.clear();
  // A valid selection is needed again, otherwise the save would stop at the check above and not
  // reach the device.
  Ds().ComboBoxGrenzfrequenz->setCurrentIndex(0);
  OnSim([&] { Node(2)->faults().abortCode = 0x06090030; });
  Tab().ButtonSaveFilterTXAClick();
  WaitForJobs();
  // The question comes first, then the failure, so the reason is looked for in the second message.
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_TRUE(mPrompter.mShown[1].text.startsWith(T(142)));
  EXPECT_TRUE(mPrompter.mShown[1].text.contains(tCANopenPEAK::DecodeSDOAbortCode(0x06090030)));
}

}  // namespace
