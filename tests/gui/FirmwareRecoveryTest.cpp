// The repeat of an interrupted firmware update as the manual's troubleshooting describes it: the device
// stays in its bootloader, is found neither by a connect nor by CANopen, and is updated again from the
// hidden access on the Node-ID label.
#include <QTemporaryDir>
#include <mutex>

#include "../unit/firmware/BootloaderTestSupport.h"
#include "GuiFixture.h"
#include "TabBootloaderPage.h"
#include "firmware/FirmwareUpdate.h"
#include "tDeviceFailureText.h"
#include "ui_TabBootloaderPage.h"

namespace {

// A small valid firmware file: 64 bytes of the test image, with its validity mark.
QString WriteFirmware(const QTemporaryDir& dir) {
  const auto image = TestFirmware();
  const QString path = dir.filePath(QStringLiteral("fw.hex"));
  WriteTextFile(path, HexTextOf(image.data(), 64));
  return path;
}

using FirmwareRecoveryTest = GuiFixture;

TEST_F(FirmwareRecoveryTest, AnInterruptedUpdateIsRepeatedFromTheHiddenAccess) {
  WriteIni(QStringLiteral("[Global]\nBootloader=1\n"));
  TMainWindowForm& w = Connected(1);
  TabBootloaderPage& tab = *w.firmwareUpdatePage;
  QTemporaryDir dir;
  mPrompter.mFiles << WriteFirmware(dir);
  tab.btnLoadHexFileClick();
  ASSERT_TRUE(tab.ui().btnProgrammieren->isEnabled());

  // The update stops halfway: the flag stays set, and after a power cycle the bootloader runs again.
  OnSim([&] { sim::Simulation::instance().node(1)->bootloader().faults().silentFrom = 0x0400; });
  tab.btnProgrammierenClick();
  WaitForJobs();
  ASSERT_EQ(tab.LastResult(), tFlowResult::ProgrammingFailed);
  OnSim([&] {
    sim::Simulation::instance().node(1)->bootloader().faults() = {};
    sim::Simulation::instance().node(1)->powerCycle();
    ASSERT_TRUE(sim::Simulation::instance().node(1)->bootloader().running());
  });

  // A connect does not find it.
  w.btnNodeDisconnectClick();
  mPrompter.mShown.clear();
  w.btnNodeConnectClick();
  WaitForJobs();
  EXPECT_EQ(mPrompter.texts(),
            QStringList(tDeviceFailureText::ConnectFailed(1, w.ui.cbBaudrate->currentText(), 0, 0)));
  EXPECT_FALSE(w.ui.PageControl->isVisibleTo(&w));

  // Right button with Shift, Ctrl and Alt on the label: the pages without a connection.
  w.LabelNodeIDMouseDown(Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(w.ui.PageControl->isVisibleTo(&w));
  ASSERT_TRUE(tab.ui().btnProgrammieren->isEnabled());

  // "Program": the node does not answer the switch (one message), the bootloader is programmed.
  mPrompter.mShown.clear();
  tab.btnProgrammierenClick();
  WaitForJobs();
  EXPECT_EQ(tab.LastResult(), tFlowResult::Done) << mPrompter.texts().join('\n').toStdString();
  const QStringList texts = mPrompter.texts();
  ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
  EXPECT_TRUE(texts[0].startsWith(ResourceHandler.getResourceString(171).trimmed()))
      << texts[0].toStdString();
  EXPECT_EQ(texts[1], tFirmwareUpdate::SuccessText().trimmed());

  // Switched off and on, it starts its application and answers again.
  OnSim([&] {
    EXPECT_EQ(sim::Simulation::instance().node(1)->bootloader().flag(), 0x00);
    sim::Simulation::instance().node(1)->powerCycle();
    EXPECT_FALSE(sim::Simulation::instance().node(1)->bootloader().running());
  });
  w.btnNodeDisconnectClick();
  mPrompter.mShown.clear();
  w.btnNodeConnectClick();
  WaitForJobs();
  EXPECT_TRUE(w.ui.PageControl->isVisibleTo(&w)) << mPrompter.texts().join('\n').toStdString();
}

}  // namespace
