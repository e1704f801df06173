// The device object belongs to the running job: the recorder samples only the node it started with,
// whatever the device search connects meanwhile, and closing the window stops the running job before
// the exit question comes.
#include <QLocale>
#include <QTimer>
#include <mutex>
#include <vector>

#include "DevODScanPage.h"
#include "DevSchreiberPage.h"
#include "GuiFixture.h"
#include "SchreiberTableModel.h"
#include "dialogs/TFormSlaveSuchen.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_DevODScanPage.h"
#include "ui_DevSchreiberPage.h"

namespace {

std::unique_lock<std::recursive_mutex> SimLock() {
  return std::unique_lock(sim::Simulation::instance().bus().mutex());
}

// Counts the SDO requests to one node on the simulated bus.
class Requests : public sim::SimEndpoint {
 public:
  explicit Requests(uint8_t node) : mId(0x600u + node) {
    auto lock = SimLock();
    sim::Simulation::instance().bus().attach(this);
  }
  ~Requests() override {
    auto lock = SimLock();
    sim::Simulation::instance().bus().detach(this);
  }
  void receive(const CanMsg& msg) override {
    if (msg.Id == mId) ++mCount;
  }
  int count() const {
    auto lock = SimLock();
    return mCount;
  }

 private:
  uint32_t mId;
  int mCount = 0;
};

// The scripted prompter that also notes the state of the window's jobs at each question.
class WatchingPrompter : public ScriptedPrompter {
 public:
  Button message(Kind kind, const QString& text, Buttons buttons, const QString& title) override {
    if (onMessage) onMessage();
    return ScriptedPrompter::message(kind, text, buttons, title);
  }
  std::function<void()> onMessage;
};

class JobOwnershipTest : public GuiFixture {
 protected:
  TMainWindowForm& OpenWatched(const QString& channel) {
    sim::Simulation::instance().clear();
    mWindow = std::make_unique<TMainWindowForm>(mWatching, channel);
    mWindow->btnCAN_InitClick();
    WaitForJobs();
    return *mWindow;
  }
  static void SetPressure(int node, double bar) {
    auto lock = SimLock();
    dynamic_cast<sim::SimTransmitter*>(sim::Simulation::instance().node(uint8_t(node)))
        ->setAppliedPressureBar(bar);
  }
  WatchingPrompter mWatching;
};

TEST_F(JobOwnershipTest, TheRecorderNeverSamplesANodeTheSearchConnected) {
  WriteIni(QStringLiteral("[Global]\nLanguage=1\nExpert=1\nStartSearch=1\nEndSearch=4\n"));
  auto& w = OpenBus(QStringLiteral("sim:1=TXB;2=TXB;3=TXA,rev=02.00;4=M7X"));
  SetPressure(1, 1.5);
  for (int other : {2, 3, 4}) SetPressure(other, 7.0);
  w.ui.SpinEditNodeID->setValue(1);
  w.btnNodeConnectClick();
  WaitForJobs();
  DevSchreiberPage& rec = *w.TabSheetSchreiber;
  rec.ui().SpinEditChart->setValue(100);
  rec.ui().CheckBoxAufzeichnen->setChecked(true);
  rec.CheckBoxAufzeichnenClick();
  ASSERT_TRUE(WaitUntil([&] { return rec.Table().Count() > 0; }));

  // Disconnected, the recording goes on; the search then connects every node it finds.
  w.btnNodeDisconnectClick();
  TFormSlaveSuchen search(mPrompter, w.jobs());
  QTimer::singleShot(0, [&] {
    search.SpeedButtonStartSearchClick();
    ASSERT_TRUE(WaitUntil([&] { return search.State() == TFormSlaveSuchen::csIdle; }));
    EXPECT_EQ(search.DeviceCount(), 4);
    search.SpeedButtonExitClick();
  });
  EXPECT_EQ(search.SearchDevice(*w.mDMU), 0);

  // The next tick finds its node gone: recording stops with a line that says so.
  ASSERT_TRUE(WaitUntil([&] { return !w.TimerSchreiber.isActive(); }));
  WaitForJobs();
  EXPECT_FALSE(rec.ui().CheckBoxAufzeichnen->isChecked());
  EXPECT_TRUE(rec.ui().SpinEditChart->isEnabled());
  QStringList lines;
  for (qsizetype row = 0; row < rec.Table().Count(); ++row) lines << rec.Table().Line(row);
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.last().section(u'\t', 1), ResourceHandler.getResourceString(2932).arg(1));
  for (const QString& line : lines.mid(0, lines.size() - 1)) {
    bool ok = false;
    const double bar = QLocale::system().toDouble(line.section(u'\t', 1), &ok);
    ASSERT_TRUE(ok) << line.toStdString();
    EXPECT_NEAR(bar, 1.5, 1e-3) << "a sample of another node: " << line.toStdString();
  }
}

TEST_F(JobOwnershipTest, ClosingDuringAnODScanStopsItBeforeTheQuestion) {
  const IPrompter::Button answers[] = {IPrompter::No, IPrompter::Yes};
  for (IPrompter::Button answer : answers) {
    SCOPED_TRACE(answer == IPrompter::No ? "No" : "Yes");
    auto& w = OpenWatched(QStringLiteral("sim:1=TXB,late=2"));
    w.ui.SpinEditNodeID->setValue(1);
    w.btnNodeConnectClick();
    WaitForJobs();
    w.show();
    DevODScanPage& page = *w.TabSheetODScan;
    page.ui().cbOD1xxx->setChecked(true);
    page.ui().cbODBxxx->setChecked(true);
    page.btnODScanStartClick();
    ASSERT_TRUE(WaitUntil([&] { return page.ScanLines().size() > 6; }, 10000));
    ASSERT_TRUE(page.Scanning());

    Requests requests(1);
    bool jobRanAtTheQuestion = true;
    int atTheQuestion = -1;
    mWatching.onMessage = [&] {
      jobRanAtTheQuestion = w.jobs().active();
      atTheQuestion = requests.count();
    };
    mWatching.mShown.clear();
    mWatching.mAnswers = {answer};
    w.close();
    ASSERT_TRUE(WaitUntil([&] { return atTheQuestion >= 0; }, 10000)) << "no question";
    EXPECT_FALSE(jobRanAtTheQuestion) << "the question came while the scan still ran";
    // At most the one request that had passed its cancel check when the close was asked.
    EXPECT_LE(atTheQuestion, 1);
    WaitForJobs();
    if (answer == IPrompter::No) {
      EXPECT_TRUE(w.isVisible());
      EXPECT_EQ(requests.count(), atTheQuestion) << "the scan went on after \"No\"";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 10000));
    }
    EXPECT_FALSE(page.Scanning());
    EXPECT_TRUE(page.ScanLines().last().startsWith("Scan abgebrochen am "))
        << page.ScanLines().last().toStdString();
    EXPECT_EQ(mWatching.texts(), QStringList(ResourceHandler.getResourceString(129)));
    mWatching.onMessage = nullptr;
    if (w.ui.btnCAN_Close->isEnabled()) w.mCAN.Close();
    mWindow.reset();
  }
}

}  // namespace
