// The File menu's configuration file: saved from one transmitter, compared with another in the table,
// written, and each written value shown green when verified, red when it failed.
#include <QApplication>
#include <QTemporaryDir>

#include "GuiFixture.h"
#include "TConfigFileDialog.h"
#include "TConfigFileMenu.h"

namespace {

// Takes a configuration from one simulated node to another through the File menu and checks the
// comparison table and the colours after writing. The path is: connect, save to a temporary file,
// connect to the second node, load, look at the dialog, write. File names are queued in the
// prompter before the menu click that asks for them, and WaitForJobs separates the steps because
// they run as jobs. A second test shows that a file from another device type ends in a message
// instead of a table.
class ConfigFileTest : public GuiFixture {
 protected:
  void Connect(int node) {
    mWindow->ui.SpinEditNodeID->setValue(node);
    mWindow->btnNodeConnectClick();
    WaitForJobs();
  }
  // The menu opens the dialog itself and hands out no pointer, so it is searched among the
  // top-level windows. Gives nullptr while none is visible.
  TConfigFileDialog* Dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TConfigFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // The row of an object in the table, -1 when it is not there.
  static int Row(TConfigFileDialog& d, const QString& object) {
    for (int r = 0; r < d.ui.StringGridConfig->rowCount(); ++r)
      if (d.ui.StringGridConfig->item(r, 0)->text() == object) return r;
    return -1;
  }
};

TEST_F(ConfigFileTest, SavedOnOneNodeComparedAndWrittenIntoAnotherInGreenAndRed) {
  OpenBus(QStringLiteral("sim:1=TXB;2=TXB,serial=424242"));
  QTemporaryDir dir;
  const QString file = dir.filePath("old.dcf");
  Connect(1);
  // Gives node 1 two values that differ from node 2's, so that the table has something to write:
  // one that will fail and one that will succeed.
  InJob([this] {
    tCANopenDMU& dmu = *mWindow->mDMU;
    uint32_t err = 0, heartbeat = 700, autoOperational = 1;
    dmu.W_Object(0x1017, 0, heartbeat, err, 2);
    dmu.W_Object(0x2330, 0, autoOperational, err, 1);
  });
  mPrompter.mFiles << file;
  mWindow->configFileMenu->MainMenuFileSaveConfigClick();
  WaitForJobs();
  ASSERT_TRUE(QFile::exists(file)) << mPrompter.texts().join('\n').toStdString();

  Connect(2);
  // The heartbeat cannot be written: it stays red, the rest turns green.
  OnSim([] {
    // A non-zero return is the abort code with which the node refuses the write. Only this object
    // is affected, so the other row can still be verified.
    sim::Simulation::instance().node(2)->find(0x1017, 0)->onWrite = [](uint32_t) -> uint32_t {
      return 0x08000020;
    };
  });
  mPrompter.mFiles << file;
  mWindow->configFileMenu->MainMenuFileLoadConfigClick();
  WaitForJobs();
  // The table comes up after the load, so its appearance is waited for, and the jobs once more
  // before the cells are read.
  ASSERT_TRUE(WaitUntil([this] { return Dialog() != nullptr; }));
  TConfigFileDialog& d = *Dialog();
  WaitForJobs();
  const int heartbeat = Row(d, QStringLiteral("1017/00"));
  const int autoOperational = Row(d, QStringLiteral("2330/00"));
  ASSERT_GE(heartbeat, 0);
  ASSERT_GE(autoOperational, 0);
  // Column 2 holds the connected node's value, 0, and column 3 the file's, the 700 set on node 1.
  EXPECT_EQ(d.ui.StringGridConfig->item(heartbeat, 2)->text(), "0");
  EXPECT_EQ(d.ui.StringGridConfig->item(heartbeat, 3)->text(), "700");
  EXPECT_EQ(d.ui.StringGridConfig->item(heartbeat, 4)->text(), ResourceHandler.getResourceString(2268));
  ASSERT_TRUE(d.ui.btnWrite->isEnabled());

  d.ui.btnWrite->click();
  WaitForJobs();
  using tState = TransmitterConfigLoader::tState;
  EXPECT_EQ(d.ui.StringGridConfig->item(heartbeat, 0)->background().color(),
            TConfigFileDialog::StateColor(tState::Failed));
  EXPECT_EQ(d.ui.StringGridConfig->item(autoOperational, 0)->background().color(),
            TConfigFileDialog::StateColor(tState::Verified));
  // Read from the simulated node itself, so the green row is backed by the device and not just by
  // the table.
  EXPECT_EQ(OnSim([] { return sim::Simulation::instance().node(2)->value(0x2330, 0); }), 1u);
  d.close();
}

TEST_F(ConfigFileTest, AFileOfAnotherTypeIsRefusedAndNoTableOpens) {
  OpenBus(QStringLiteral("sim:1=TXA,rev=02.00;2=TXB"));
  QTemporaryDir dir;
  const QString file = dir.filePath("txa.dcf");
  Connect(1);
  mPrompter.mFiles << file;
  mWindow->configFileMenu->MainMenuFileSaveConfigClick();
  WaitForJobs();
  Connect(2);
  // Drops the messages of the save, so the text found below must come from the load.
  mPrompter.mShown.clear();
  mPrompter.mFiles << file;
  mWindow->configFileMenu->MainMenuFileLoadConfigClick();
  WaitForJobs();
  WaitUntil([this] { return Dialog() == nullptr; }, 2000);
  EXPECT_EQ(Dialog(), nullptr);
  // The message has its placeholders filled in, so just the part before the first % can be
  // compared: "abc %1" would give "abc ".
  const QString head = ResourceHandler.getResourceString(2232).section(QLatin1Char('%'), 0, 0);
  EXPECT_TRUE(mPrompter.texts().join('\n').contains(head)) << mPrompter.texts().join('\n').toStdString();
}

}  // namespace
