// Connecting to each type family, to an absent and to a foreign node.
#include <QLocale>

#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"
#include "tDeviceFailureText.h"

using ConnectTest = GuiFixture;

namespace {
// One node of the demo bus and what connecting to it must show. The flags pdo, remote and filter
// stand for visible controls on the settings page, adjustable for an enabled auto-zero button, and
// message47 for text 47 appearing during the connect.
struct TypeCase {
  int node;
  tDMUType type;
  bool pdo, remote, filter, adjustable, message47;
};
}  // namespace

TEST_F(ConnectTest, EachTypeFamilyShowsItsInformationAndControls) {
  const TypeCase cases[] = {
      {1, dtTXB, true, true, false, true, false},  {2, dtTXA, true, false, true, true, false},
      {3, dtM7X, true, true, true, true, false},   {4, dtTXAV1, false, false, false, false, true},
      {5, dt5100, true, true, false, true, false}, {6, dt6400_CAN, true, true, false, true, false},
  };
  // One bus serves the six nodes, with a disconnect at the end of a round, so leftovers of the
  // previous type would show up in the next.
  auto& w = OpenBus();
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.node);
    // Without this, text 47 from an earlier node would count for a later one.
    mPrompter.mShown.clear();
    w.ui.SpinEditNodeID->setValue(c.node);
    w.btnNodeConnectClick();
    WaitForJobs();
    ASSERT_EQ(w.mDMU->DMUType(), c.type);
    EXPECT_TRUE(w.ui.btnNodeDisconnect->isEnabled());
    EXPECT_EQ(w.ui.PageControl->currentIndex(), 0);
    const QStringList lines = w.tabDeviceInformation->ui.reDeviceInformation->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Pressure Transmitter"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], ResourceHandler.getResourceString(134) + QString::number(c.node));
    EXPECT_EQ(w.tabDeviceInformation->ui.PanelPressureValue->text(), QStringLiteral("- - - -"));
    auto& ds = w.tabDeviceSettings->ui;
    // isHidden tells whether the control itself was hidden. isVisible would be false here for
    // another reason too, because the settings page is not the current tab.
    EXPECT_EQ(!ds.GroupBoxTransPDO->isHidden(), c.pdo);
    EXPECT_EQ(!ds.RadioButtonTransRemote->isHidden(), c.remote);
    EXPECT_EQ(!ds.GroupBoxFilterTXA->isHidden(), c.filter);
    EXPECT_FALSE(ds.btnSaveDeviceSettings->isEnabled());
    EXPECT_FALSE(ds.ButtonSaveFilterTXA->isEnabled());
    EXPECT_EQ(ds.SpinEditNewNodeID->value(), c.node);
    EXPECT_EQ(w.tabCalibration->ui.btnAutoZero->isEnabled(), c.adjustable);
    EXPECT_EQ(mPrompter.texts().contains(ResourceHandler.getResourceString(47)), c.message47);
    if (c.filter) {
      // An index of -1 would mean that the device's cut-off frequency was not found in the list.
      EXPECT_GE(ds.ComboBoxGrenzfrequenz->currentIndex(), 0);
    }
    EXPECT_EQ(w.tabDeviceInformation->ui.ComboBoxUnitPressureValue->currentIndex(),
              w.mDMU->PhysicalUnitIndex());
    w.btnNodeDisconnectClick();
  }
}

// Node 9 does not exist and gives the connection error; node 7 answers but is not a supported
// device and gives text 139. The messages are not cleared in between, so the second one is at
// index 1.
TEST_F(ConnectTest, AbsentAndForeignNodesLeaveTheWindowWaiting) {
  auto& w = OpenBus();
  w.ui.SpinEditNodeID->setValue(9);
  w.btnNodeConnectClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_EQ(mPrompter.mShown[0].text,
            tDeviceFailureText::ConnectFailed(9, w.ui.cbBaudrate->currentText(), 0, 0));
  EXPECT_TRUE(w.ui.btnNodeConnect->isEnabled());

  w.ui.SpinEditNodeID->setValue(7);
  w.btnNodeConnectClick();
  WaitForJobs();
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_EQ(mPrompter.mShown[1].text, ResourceHandler.getResourceString(139));
  EXPECT_TRUE(w.ui.PageControl->isHidden());
}

namespace {

// "%.*f" with the system's decimal separator, as the information box writes numbers.
QString Fixed(double value, int digits) {
  // asprintf writes a point whatever the locale, and it is the single one in the text. Fixed(2.5,
  // 2) gives "2.50", or "2,50" where the system uses a comma.
  QString s = QString::asprintf("%.*f", digits, value);
  return s.replace(u'.', QLocale::system().decimalPoint());
}

// A prompter that looks at the information box whenever a message is shown.
class SnoopPrompter : public ScriptedPrompter {
 public:
  // The hook runs before the scripted answer, so it sees the window as it stands when the message
  // comes up. It is tested first because calling an empty std::function throws.
  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override {
    if (onMessage) onMessage();
    return ScriptedPrompter::message(kind, text, buttons, title);
  }
  std::function<void()> onMessage;
};

}  // namespace

TEST_F(ConnectTest, TheInformationLinesGiveTheRangeInTheDeviceUnitAndInBar) {
  // The expected lines below are written out in English, so the language must be fixed.
  WriteIni(QStringLiteral("[Global]\nLanguage=1\n"));
  auto& w = Connected(6);  // velto 6400, 0..1000 psi
  ASSERT_EQ(w.mDMU->DMUType(), dt6400_CAN);
  const QStringList lines = w.tabDeviceInformation->ui.reDeviceInformation->toPlainText().split(u'\n');
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], QStringLiteral("%1 Pressure Transmitter %2 found")
                          .arg(VendorName(w.mDMU->Vendor()), DMUTypeName(dt6400_CAN)));
  EXPECT_EQ(lines[2], QStringLiteral("NodeID : 6"));
  EXPECT_EQ(lines[3], QStringLiteral("P#:6400"));
  EXPECT_EQ(lines[4], QStringLiteral("S#:6400006"));
  EXPECT_EQ(lines[5], QStringLiteral("Revision number: 01.03"));
  const int unit = w.mDMU->PhysicalUnitIndex();
  // The number of decimals depends on the unit: one count for the device's psi, another for unit
  // index 1, the bar.
  const int d = w.mDMU->GetDisplayDigits(unit);
  const int b = w.mDMU->GetDisplayDigits(1);
  EXPECT_EQ(lines[6], QStringLiteral("Pressure range: %1 .. %2 psi (%3 .. %4 bar)")
                          .arg(Fixed(0, d), Fixed(1000, d), Fixed(w.mDMU->SpanStartInBar(), b),
                               Fixed(w.mDMU->SpanEndInBar(), b)));
  // 1000 psi times 0.0689476 is 68.9476 bar.
  EXPECT_NEAR(w.mDMU->SpanEndInBar(), 68.9476, 1e-3);
}

// The revision matters for the TXA: 01.08 has neither group, 01.09 gains the PDO group, 02.00 the
// filter as well. Its event timer is entered in steps of 10 ms, so the maximum is 65535 / 10 =
// 6553 where the other types allow 65535.
TEST_F(ConnectTest, DeviceTypeRulesFollowTypeAndRevision) {
  const struct {
    const char* device;
    bool pdo, remote, filter;
    const char* eventLabel;
    int eventMax;
  } cases[] = {
      {"TXA,rev=01.08", false, false, false, "* 10 ms (Event-Timer)", 6553},
      {"TXA,rev=01.09", true, false, false, "* 10 ms (Event-Timer)", 6553},
      {"TXA,rev=02.00", true, false, true, "* 10 ms (Event-Timer)", 6553},
      {"TXB", true, true, false, "ms (Event-Timer)", 65535},
      {"M7X", true, true, true, "ms (Event-Timer)", 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // A bus with this one device at node 3 is set up for the round; the adapter is closed at its
    // end, before the next one.
    auto& w = OpenBus(QStringLiteral("sim:3=") + QLatin1String(c.device));
    w.ui.SpinEditNodeID->setValue(3);
    w.btnNodeConnectClick();
    WaitForJobs();
    ASSERT_TRUE(w.ui.btnNodeDisconnect->isEnabled());
    auto& ds = w.tabDeviceSettings->ui;
    EXPECT_EQ(!ds.GroupBoxTransPDO->isHidden(), c.pdo);
    EXPECT_EQ(!ds.RadioButtonTransRemote->isHidden(), c.remote);
    // Auto-operational is offered exactly where remote transmission is.
    EXPECT_EQ(!ds.CheckBoxAutoOp->isHidden(), c.remote);
    EXPECT_EQ(!ds.GroupBoxFilterTXA->isHidden(), c.filter);
    EXPECT_EQ(ds.CheckBoxFilterTXAEin->isEnabled(), c.filter);
    EXPECT_EQ(ds.LabelEventTimer->text(), QLatin1String(c.eventLabel));
    EXPECT_EQ(ds.SpinEditEventTimer->maximum(), c.eventMax);
    // A TXA with 1000 ms shows 100, the others show the milliseconds unchanged.
    EXPECT_EQ(ds.SpinEditEventTimer->value(),
              w.mDMU->DMUType() == dtTXA ? w.mDMU->EventTimer() / 10 : w.mDMU->EventTimer());
    w.mCAN.Close();
  }
}

TEST_F(ConnectTest, MessageFortySevenComesBetweenTheFirstLineAndTheRest) {
  // Declared before the window, which keeps a reference to it, and so destroyed after it.
  SnoopPrompter snoop;
  TMainWindowForm w(snoop, QStringLiteral("sim:") + kDemo);
  w.btnCAN_InitClick();
  // This window is not the fixture's, so the test waits on the window's own jobs.
  ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
  QString boxAtMessage;
  // Installed after CAN Init, so that it reacts to the connect alone.
  snoop.onMessage = [&] { boxAtMessage = w.tabDeviceInformation->ui.reDeviceInformation->toPlainText(); };
  w.ui.SpinEditNodeID->setValue(4);
  w.btnNodeConnectClick();
  ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
  w.mCAN.Close();
  ASSERT_EQ(snoop.texts(), QStringList{ResourceHandler.getResourceString(47)});
  EXPECT_FALSE(boxAtMessage.isEmpty());
  EXPECT_FALSE(boxAtMessage.contains(u'\n')) << "only line 1 stands when the message shows";
}
