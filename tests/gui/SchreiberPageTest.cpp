// The chart recorder on the development page "Schreiber".
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QLocale>
#include <QTemporaryDir>

#include "DevSchreiberPage.h"
#include "GuiFixture.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "device/DeviceErrorText.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_DevSchreiberPage.h"

namespace {

class SchreiberPageTest : public GuiFixture {
 protected:
  DevSchreiberPage& Page() { return *mWindow->TabSheetSchreiber; }
  QStringList Lines() {
    const QString text = Page().ui().MemoSchreiber->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(u'\n');
  }
  sim::SimCanOpenNode* Node(int id) { return sim::Simulation::instance().node(uint8_t(id)); }
  sim::SimTransmitter* Transmitter(int id) { return dynamic_cast<sim::SimTransmitter*>(Node(id)); }
  static QString Fixed(double value, int digits) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', digits);
  }
};

TEST_F(SchreiberPageTest, SamplesBecomePointsAndLinesAndClearKeepsTheTable) {
  auto& w = Connected(1);
  auto* series = Page().Series1();
  Transmitter(1)->setAppliedPressureBar(1.5);
  Page().TimerSchreiberTimer();
  WaitForJobs();
  Transmitter(1)->setAppliedPressureBar(2.5);
  Page().TimerSchreiberTimer();
  WaitForJobs();
  ASSERT_EQ(series->count(), 2);
  EXPECT_EQ(series->at(0), QPointF(0, 1.5));
  EXPECT_EQ(series->at(1), QPointF(1, 2.5));
  EXPECT_EQ(series->color(), QColor(Qt::red));
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 2);
  const QStringList cells = lines[1].split(u'\t');
  ASSERT_EQ(cells.size(), 2);
  EXPECT_EQ(cells[1], Fixed(2.5, w.mDMU->GetDisplayDigits(1)));
  EXPECT_EQ(Page().PointLabel(1), cells[0]) << "the point's label is the sample's date and time";
  EXPECT_DOUBLE_EQ(w.mDMU->PressureValueInBar(), 2.5);

  Page().ToolButton2Click();
  EXPECT_EQ(series->count(), 0);
  EXPECT_EQ(Lines().size(), 2) << "Clear keeps the table";
  Page().TimerSchreiberTimer();
  WaitForJobs();
  ASSERT_EQ(series->count(), 1);
  EXPECT_EQ(series->at(0).x(), 0.0) << "the next point is drawn at the first position again";
}

TEST_F(SchreiberPageTest, AFailedSampleSaysWhatFailedAndNeverReachesTheChart) {
  auto& w = Connected(1);
  w.mDMU->mTimeout = 30;
  Transmitter(1)->setAppliedPressureBar(3.0);
  Page().TimerSchreiberTimer();
  WaitForJobs();
  ASSERT_EQ(Page().Series1()->count(), 1);
  const double kept = w.mDMU->PressureValueInBar();

  const struct {
    const char* what;
    std::function<void()> fault;
    QString text;
  } cases[] = {
      {"abort", [&] { Node(1)->faults().abortCode = 0x06020000; },
       DeviceErrorText(SDO_ABORT, 0x06020000, 0, 1)},
      {"driver", [&] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_QXMTFULL, 0, 1); },
       DeviceErrorText(SDO_DRIVER_ERROR, 0, CAN_ERR_QXMTFULL, 1)},
      {"no answer", [&] { Node(1)->faults().silent = true; }, DeviceErrorText(SDO_TIMEOUT, 0, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Node(1)->faults() = {};
    c.fault();
    Page().TimerSchreiberTimer();
    WaitForJobs();
    const QStringList cells = Lines().last().split(u'\t');
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[1], c.text);
    EXPECT_NE(cells[1], tCANopenPEAK::DecodePEAKError(0)) << "a failure is never \"No error\"";
    EXPECT_EQ(Page().Series1()->count(), 1) << "nothing is drawn";
    EXPECT_DOUBLE_EQ(w.mDMU->PressureValueInBar(), kept) << "the abort code is no pressure";
  }
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << "failed samples show no box";
}

TEST_F(SchreiberPageTest, RecordingRunsThroughTabAndStateChanges) {
  auto& w = Connected(1);
  auto& ui = Page().ui();
  ui.SpinEditChart->setValue(100);
  ui.CheckBoxAufzeichnen->setChecked(true);
  Page().CheckBoxAufzeichnenClick();
  ASSERT_TRUE(w.TimerSchreiber.isActive());
  EXPECT_EQ(w.TimerSchreiber.interval(), 100);
  EXPECT_FALSE(ui.SpinEditChart->isEnabled());

  w.ui.PageControl->setCurrentWidget(w.tabCalibration);
  w.btnNodeDisconnectClick();
  EXPECT_TRUE(w.TimerSchreiber.isActive());
  w.btnCAN_CloseClick();
  WaitForJobs();
  EXPECT_TRUE(w.TimerSchreiber.isActive());
  // With the adapter closed every tick writes the driver's text; nothing is drawn.
  const int points = Page().Series1()->count();
  Page().TimerSchreiberTimer();
  WaitForJobs();
  EXPECT_EQ(Page().Series1()->count(), points);
  const QStringList cells = Lines().last().split(u'\t');
  ASSERT_EQ(cells.size(), 2);
  EXPECT_FALSE(cells[1].isEmpty());
  EXPECT_TRUE(w.TimerSchreiber.isActive());

  // Off, a new interval, on again.
  ui.CheckBoxAufzeichnen->setChecked(false);
  Page().CheckBoxAufzeichnenClick();
  EXPECT_FALSE(w.TimerSchreiber.isActive());
  EXPECT_TRUE(ui.SpinEditChart->isEnabled());
  ui.SpinEditChart->setValue(2000);
  ui.CheckBoxAufzeichnen->setChecked(true);
  Page().CheckBoxAufzeichnenClick();
  EXPECT_EQ(w.TimerSchreiber.interval(), 2000);
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
}

TEST_F(SchreiberPageTest, ChartAndTableAreBounded) {
  Connected(1);
  EXPECT_EQ(Page().ui().MemoSchreiber->maximumBlockCount(), DevSchreiberPage::kMaxTableLines);
  const int extra = 25;
  for (int i = 0; i < DevSchreiberPage::kMaxChartPoints + extra; ++i) {
    Transmitter(1)->setAppliedPressureBar(i % 10);
    Page().TimerSchreiberTimer();
    WaitForJobs();
  }
  auto* series = Page().Series1();
  ASSERT_EQ(series->count(), DevSchreiberPage::kMaxChartPoints);
  EXPECT_EQ(series->at(0).x(), double(extra)) << "the oldest points went";
  EXPECT_EQ(series->at(series->count() - 1).x(), double(DevSchreiberPage::kMaxChartPoints + extra - 1));
  EXPECT_EQ(Page().PointLabel(series->count() - 1), Lines().last().split(u'\t').first());
}

TEST_F(SchreiberPageTest, TheTableIsSavedLineByLine) {
  Connected(1);
  for (int i = 0; i < 3; ++i) {
    Page().TimerSchreiberTimer();
    WaitForJobs();
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("schreiber.txt"));
  mPrompter.mFiles << file;
  Page().ToolButtonSaveSchreiberClick();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString content = QString::fromLocal8Bit(f.readAll());
  EXPECT_EQ(content, Lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_TRUE(mPrompter.mShown[0].text.contains(QStringLiteral("3")))
      << mPrompter.mShown[0].text.toStdString();

  // A cancelled dialog is no error; a file that cannot be written says why.
  mPrompter.mShown.clear();
  Page().ToolButtonSaveSchreiberClick();
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  mPrompter.mFiles << dir.filePath(QStringLiteral("no/such/folder/x.txt"));
  Page().ToolButtonSaveSchreiberClick();
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
}

// A tick that comes while a slow exchange runs is recorded after it, with a value of its own.
TEST_F(SchreiberPageTest, ATickDuringASlowExchangeIsRecordedAfterIt) {
  auto& w = Connected(1);
  {
    std::lock_guard lock(sim::Simulation::instance().bus().mutex());
    Node(1)->faults().lateMs = 50;
    Transmitter(1)->setAppliedPressureBar(6.0);
  }
  w.tabDeviceInformation->btnReadPressureValueClick();  // the slow exchange
  Page().TimerSchreiberTimer();
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('|').toStdString();
  EXPECT_NEAR(w.mDMU->PressureValueInBar(), 6.0, 1e-3);
  EXPECT_EQ(Lines().size(), 1);
  EXPECT_EQ(Page().Series1()->count(), 1);
}

}  // namespace
