// Connecting to each type family, to an absent and to a foreign node.
#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabDeviceSettings.h"

using ConnectTest = GuiFixture;

namespace {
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
  auto& w = OpenBus();
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.node);
    mPrompter.mShown.clear();
    w.ui.SpinEditNodeID->setValue(c.node);
    w.btnNodeConnectClick();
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
    EXPECT_EQ(!ds.GroupBoxTransPDO->isHidden(), c.pdo);
    EXPECT_EQ(!ds.RadioButtonTransRemote->isHidden(), c.remote);
    EXPECT_EQ(!ds.GroupBoxFilterTXA->isHidden(), c.filter);
    EXPECT_FALSE(ds.btnSaveDeviceSettings->isEnabled());
    EXPECT_FALSE(ds.ButtonSaveFilterTXA->isEnabled());
    EXPECT_EQ(ds.SpinEditNewNodeID->value(), c.node);
    EXPECT_EQ(w.tabCalibration->ui.btnAutoZero->isEnabled(), c.adjustable);
    EXPECT_EQ(mPrompter.texts().contains(ResourceHandler.getResourceString(47)), c.message47);
    if (c.filter) {
      EXPECT_GE(ds.ComboBoxGrenzfrequenz->currentIndex(), 0);
    }
    EXPECT_EQ(w.tabDeviceInformation->ui.ComboBoxUnitPressureValue->currentIndex(),
              w.mDMU->PhysicalUnitIndex());
    w.btnNodeDisconnectClick();
  }
}

TEST_F(ConnectTest, AbsentAndForeignNodesLeaveTheWindowWaiting) {
  auto& w = OpenBus();
  w.ui.SpinEditNodeID->setValue(9);
  w.btnNodeConnectClick();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_EQ(mPrompter.mShown[0].text, ResourceHandler.getResourceString(140) + QStringLiteral("9"));
  EXPECT_TRUE(w.ui.btnNodeConnect->isEnabled());

  w.ui.SpinEditNodeID->setValue(7);
  w.btnNodeConnectClick();
  ASSERT_EQ(mPrompter.mShown.size(), 2);
  EXPECT_EQ(mPrompter.mShown[1].text, ResourceHandler.getResourceString(139));
  EXPECT_TRUE(w.ui.PageControl->isHidden());
}
