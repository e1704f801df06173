// The device search on the simulated bus: present, absent and foreign nodes, cancel and Copy.
#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include "GuiFixture.h"
#include "dialogs/TFormSlaveSuchen.h"

namespace {

class SearchDialogTest : public GuiFixture {
 protected:
  // Runs the dialog: action runs inside it; returns the node the dialog gave back.
  int Search(TMainWindowForm& w, const std::function<void(TFormSlaveSuchen&)>& action) {
    TFormSlaveSuchen d(mPump, w.jobs());
    QTimer::singleShot(0, [&] {
      action(d);
      if (d.isVisible()) d.SpeedButtonExitClick();
    });
    return d.SearchDevice(*w.mDMU);
  }
  // Starts the scan and lets the window run until it has ended.
  void Scan(TFormSlaveSuchen& d) {
    d.SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return !mWindow->jobs().active(); }));
  }
  ScriptedPrompter& mPump = mPrompter;
};

// Counts the SDO requests to one node on the simulated bus.
class RequestCount : public sim::SimEndpoint {
 public:
  explicit RequestCount(uint8_t pNode) : mId(0x600u + pNode) {
    OnSim([this](sim::Simulation& s) { s.bus().attach(this); });
  }
  ~RequestCount() override {
    OnSim([this](sim::Simulation& s) { s.bus().detach(this); });
  }
  void receive(const CanMsg& msg) override { mCount += msg.Id == mId; }
  int count() const {
    return OnSim([this] { return mCount; });
  }

 private:
  uint32_t mId;
  int mCount = 0;
};

}  // namespace

TEST_F(SearchDialogTest, PresentAndForeignNodesAreListedAndCopied) {
  ResourceHandler.mLanguageId = 0;
  WriteIni(QStringLiteral("[Global]\nLanguage=0\nStartSearch=1\nEndSearch=12\n"));
  auto& w = OpenBus(QStringLiteral("sim:3=TXB;10=TXA,rev=02.00;7=FOREIGN"));
  const uint16_t timeout = w.mDMU->mTimeout;
  QString copied;
  const int node = Search(w, [&](TFormSlaveSuchen& d) {
    Scan(d);
    EXPECT_EQ(d.ui.StringGrid->item(0, 0)->text(), QStringLiteral("3"));
    EXPECT_EQ(d.ui.StringGrid->item(0, 1)->text(), QStringLiteral("TX-B"));
    EXPECT_EQ(d.ui.StringGrid->item(1, 0)->text(), QStringLiteral("7"));
    EXPECT_EQ(d.ui.StringGrid->item(1, 1)->text(), QStringLiteral("Unknown"));
    EXPECT_TRUE(d.ui.StringGrid->item(1, 2)->text().isEmpty());
    EXPECT_EQ(d.ui.StringGrid->item(2, 1)->text(), QStringLiteral("TX-A"));
    EXPECT_TRUE(d.ui.SpeedButtonConnect->isEnabled());
    d.PopupMenuKopierenClick();
    copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(d.ui.LabelCopied->text(), QStringLiteral("3 Geräte in die Zwischenablage kopiert."));
    d.ui.StringGrid->setCurrentCell(2, 0);
    d.SpeedButtonConnectClick();
  });
  EXPECT_EQ(node, 10);
  EXPECT_EQ(w.mDMU->mTimeout, timeout);
  const QStringList lines = copied.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4) << copied.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Node-ID\tTyp\tDruckbereich\tS#\tP#\t"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\tTX-B\t")));
  EXPECT_TRUE(lines[1].endsWith(u'\t'));
}

TEST_F(SearchDialogTest, NoAnswerLeavesTheGridEmptyAndADoubleClickEndsWithNoNode) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=20\nEndSearch=25\n"));
  auto& w = OpenBus(QStringLiteral("sim:3=TXB"));
  const int node = Search(w, [&](TFormSlaveSuchen& d) {
    Scan(d);
    EXPECT_EQ(d.ui.StringGrid->item(0, 0), nullptr);
    EXPECT_FALSE(d.ui.SpeedButtonConnect->isEnabled());
    // Copy of an empty list says why nothing was copied, and leaves the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    d.PopupMenuKopierenClick();
    EXPECT_EQ(d.ui.LabelCopied->text(), QStringLiteral("Nothing copied: the list holds no device."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    d.ui.StringGrid->setCurrentCell(0, 0);
    d.StringGridDblClick();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(node, 0);
  EXPECT_EQ(mPump.texts(), QStringList{ResourceHandler.getResourceString(258)});
}

TEST_F(SearchDialogTest, ExitDuringTheScanKeepsTheRowsFoundSoFar) {
  // Node 5 answers slowly: its identification is still running when the first row shows. Its answers
  // come well within the search's time-out, and its identification takes far longer than the window
  // needs to see the first row, however busy the machine.
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=1\nEndSearch=12\nTimeoutSearch=2000\n"));
  auto& w = OpenBus(QStringLiteral("sim:2=TXB;5=TXB,late=200;9=TXB"));
  const uint16_t timeout = w.mDMU->mTimeout;
  const int node = Search(w, [&](TFormSlaveSuchen& d) {
    d.SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return d.ui.StringGrid->item(0, 0) != nullptr; }));
    d.SpeedButtonExitClick();
    ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
    EXPECT_EQ(d.ui.StringGrid->item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(d.ui.StringGrid->item(1, 0), nullptr);
    EXPECT_EQ(d.State(), TFormSlaveSuchen::csIdle);
    EXPECT_TRUE(d.isVisible());
  });
  EXPECT_EQ(node, 0);
  EXPECT_EQ(w.mDMU->mTimeout, timeout);
}

TEST_F(SearchDialogTest, ARangeBeyondTheNodeIdsGivesText128AndTheFullRange) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=200\n"));
  auto& w = OpenBus(QStringLiteral("sim:3=TXB"));
  Search(w, [&](TFormSlaveSuchen& d) {
    Scan(d);
    EXPECT_EQ(d.ui.ProgressBar->minimum(), 1);
    EXPECT_EQ(d.ui.ProgressBar->maximum(), 127);
  });
  EXPECT_EQ(mPump.texts(), QStringList{ResourceHandler.getResourceString(128)});
}

TEST_F(SearchDialogTest, TheChosenNodeIsConnectedByTheMainWindow) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=1\nEndSearch=8\n"));
  auto& w = OpenBus(QStringLiteral("sim:4=TXB"));
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TFormSlaveSuchen*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return d->State() == TFormSlaveSuchen::csIdle; }));
    d->ui.StringGrid->setCurrentCell(0, 0);
    d->SpeedButtonConnectClick();
  });
  w.MainMenuFileSearchClick();
  WaitForJobs();
  EXPECT_EQ(w.ui.SpinEditNodeID->value(), 4);
  EXPECT_TRUE(w.ui.btnNodeDisconnect->isEnabled());
}

TEST_F(SearchDialogTest, EscapeDuringTheScanStopsItAndReturnsNoNode) {
  // As above: node 5 is being identified, slowly, when the first row shows.
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=1\nEndSearch=12\nTimeoutSearch=2000\n"));
  auto& w = OpenBus(QStringLiteral("sim:2=TXB;5=TXB,late=200;9=TXB"));
  const int node = Search(w, [&](TFormSlaveSuchen& d) {
    d.SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return d.ui.StringGrid->item(0, 0) != nullptr; }));
    d.reject();
    EXPECT_TRUE(d.isVisible()) << "the dialog closes once the scan has stopped";
    ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.ui.StringGrid->item(1, 0), nullptr) << "no node is identified behind the hidden dialog";
    EXPECT_EQ(d.State(), TFormSlaveSuchen::csIdle);
  });
  EXPECT_EQ(node, 0);
}

TEST_F(SearchDialogTest, AStopDuringASlowIdentificationTakesEffectAtOnce) {
  // Cancel, Escape and the close box, each while the slow node 3 is being identified.
  const std::function<void(TFormSlaveSuchen&)> stops[] = {
      [](TFormSlaveSuchen& d) { d.SpeedButtonExitClick(); },
      [](TFormSlaveSuchen& d) { d.reject(); },
      [](TFormSlaveSuchen& d) { d.close(); },
  };
  for (const auto& stop : stops) {
    // Node 3 answers slowly, but well within the search's time-out.
    WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=1\nEndSearch=6\nTimeoutSearch=1000\n"));
    auto& w = OpenBus(QStringLiteral("sim:3=TXB,late=100;5=TXB"));
    RequestCount toNode3(3);
    Search(w, [&](TFormSlaveSuchen& d) {
      d.SpeedButtonStartSearchClick();
      ASSERT_TRUE(
          WaitUntil([&] { return d.ui.SpeedButtonStartSearch->text().endsWith(QStringLiteral(" 3/6")); }));
      stop(d);
      // At most the exchange that was starting when the stop came goes out, not the rest of the
      // identification.
      const int atStop = toNode3.count();
      ASSERT_TRUE(WaitUntil([&] { return !w.jobs().active(); }));
      EXPECT_LE(toNode3.count(), atStop + 1) << "the identification went on after the stop";
      EXPECT_EQ(d.ui.StringGrid->item(0, 0), nullptr) << "node 3 is not identified to its end";
      EXPECT_EQ(d.State(), TFormSlaveSuchen::csIdle);
    });
    EXPECT_TRUE(mPump.texts().isEmpty()) << mPump.texts().join('\n').toStdString();
  }
}

TEST_F(SearchDialogTest, ConnectWithoutAChosenRowAsksForOneWhenRowsAreListed) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nStartSearch=1\nEndSearch=6\n"));
  auto& w = OpenBus(QStringLiteral("sim:3=TXB;5=TXB"));
  const int node = Search(w, [&](TFormSlaveSuchen& d) {
    Scan(d);
    ASSERT_NE(d.ui.StringGrid->item(1, 0), nullptr);
    d.ui.StringGrid->setCurrentCell(-1, -1);
    d.SpeedButtonConnectClick();
    EXPECT_TRUE(d.isVisible());
    d.ui.StringGrid->setCurrentCell(5, 0);  // a row below the list
    d.SpeedButtonConnectClick();
    EXPECT_TRUE(d.isVisible());
  });
  EXPECT_EQ(node, 0);
  const QString choose = ResourceHandler.getResourceString(2200);
  EXPECT_EQ(mPump.texts(), (QStringList{choose, choose}));
}
