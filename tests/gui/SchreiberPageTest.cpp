// The chart recorder on the development page "Schreiber".
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QLocale>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QValueAxis>

#include "DevSchreiberPage.h"
#include "GuiFixture.h"
#include "SchreiberTableModel.h"
#include "TTabCalibration.h"
#include "TTabDeviceInformation.h"
#include "TTabEntwicklung.h"
#include "device/DeviceErrorText.h"
#include "sim/transmitters/SimTransmitter.h"
#include "ui_DevSchreiberPage.h"

namespace {

// Drives the chart recorder with a made-up clock and a simulated transmitter, and checks that each
// tick ends as one table line and, if the read succeeded, one chart point. Tests set the clock and
// the applied pressure, call the timer's handler directly and wait for the job, so long recordings
// need no real time. Chart and table are compared separately because they differ on purpose:
// clearing and the point limit affect only the chart, and failures reach only the table. The
// window, the simulation and the prompter are shared by all steps of a test, so earlier samples
// still count in later checks. The table model is also tested by itself at the end, without a
// window.
class SchreiberPageTest : public GuiFixture {
 protected:
  DevSchreiberPage& Page() { return *mWindow->TabSheetSchreiber; }
  // The table's rows as lines of the saved file.
  QStringList Lines() {
    QStringList lines;
    // Read afresh on every call, so a list taken earlier does not grow with later samples.
    for (qsizetype row = 0; row < Page().Table().Count(); ++row) lines << Page().Table().Line(row);
    return lines;
  }
  sim::SimCanOpenNode* Node(int id) { return sim::Simulation::instance().node(uint8_t(id)); }
  sim::SimTransmitter* Transmitter(int id) { return dynamic_cast<sim::SimTransmitter*>(Node(id)); }
  // The samples' clock: a fixed start plus ms milliseconds.
  void ClockAt(qint64 ms) {
    // The moment is worked out here and captured by value, since the page keeps the function after
    // this method has returned.
    const QDateTime at = kStart.addMSecs(ms);
    Page().SetClock([at] { return at; });
  }
  // Clock and pressure have to be in place before the tick, which takes its time and value from
  // them. The wait matters too: the sample is recorded by a job, so line and point may not exist
  // when the handler returns.
  void Sample(qint64 ms, double bar) {
    ClockAt(ms);
    OnSim([&] { Transmitter(1)->setAppliedPressureBar(bar); });
    Page().TimerSchreiberTimer();
    WaitForJobs();
  }
  static QString T(int id) { return ResourceHandler.getResourceString(id); }
  const QDateTime kStart{QDate(2024, 3, 5), QTime(10, 0)};
  // Builds the expected text in the system's number format but without group separators, so 1234.5
  // with one digit has only its decimal separator.
  static QString Fixed(double value, int digits) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', digits);
  }
};

TEST_F(SchreiberPageTest, SamplesBecomePointsAndLinesAndClearKeepsTheTable) {
  auto& w = Connected(1);
  auto* series = Page().Series1();
  // Starting at 1250 ms, not at zero, shows that x is counted from the first sample: 1350 - 1250 =
  // 100 ms gives x = 0.1. It also gives the stamps milliseconds to check, 01.250 and 01.350 with
  // the system's separator.
  Sample(1250, 1.5);
  Sample(1350, 2.5);
  ASSERT_EQ(series->count(), 2);
  EXPECT_EQ(series->at(0), QPointF(0, 1.5)) << "x is the time since the first point";
  EXPECT_NEAR(series->at(1).x(), 0.1, 1e-9);
  EXPECT_EQ(series->at(1).y(), 2.5);
  EXPECT_EQ(series->color(), QColor(Qt::red));
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 2);
  // A line is the stamp, a tab and the value or failure text, so exactly two cells are expected.
  const QStringList cells = lines[1].split(u'\t');
  ASSERT_EQ(cells.size(), 2);
  EXPECT_EQ(cells[1], Fixed(2.5, w.mDMU->GetDisplayDigits(1)));
  EXPECT_EQ(Page().PointLabel(1), cells[0]) << "the point's label is the sample's date and time";
  // Samples 100 ms apart are told apart in the table: its times carry milliseconds.
  EXPECT_TRUE(lines[0].split(u'\t')[0].contains(QStringLiteral("01") + QLocale::system().decimalPoint() +
                                                QStringLiteral("250")))
      << lines[0].toStdString();
  EXPECT_TRUE(
      cells[0].contains(QStringLiteral("01") + QLocale::system().decimalPoint() + QStringLiteral("350")))
      << cells[0].toStdString();
  EXPECT_DOUBLE_EQ(w.mDMU->PressureValueInBar(), 2.5);

  Page().ToolButton2Click();
  EXPECT_EQ(series->count(), 0);
  EXPECT_EQ(Lines().size(), 2) << "Clear keeps the table";
  // Counted from the very first sample this would lie at 58.75 s. After a clear, the next sample
  // becomes the new origin.
  Sample(60000, 3.0);
  ASSERT_EQ(series->count(), 1);
  EXPECT_EQ(series->at(0).x(), 0.0) << "the next point is drawn at the first position again";
}

// The axes say what they show and tick at round values: seconds on x, bar on y.
TEST_F(SchreiberPageTest, AxesHaveTitlesAndRoundTicks) {
  // The language has to be set before InitStrings loads the titles; T() then looks up the expected
  // texts in the same language.
  ResourceHandler.mLanguageId = 1;
  auto& w = Connected(1);
  w.InitStrings();
  QValueAxis* x = Page().AxisX();
  QValueAxis* y = Page().AxisY();
  EXPECT_EQ(x->titleText(), T(2501));
  EXPECT_EQ(y->titleText(), T(2502).arg(QStringLiteral("bar")));
  EXPECT_EQ(x->min(), 0.0) << "an empty chart";
  EXPECT_EQ(x->max(), 10.0);

  const struct {
    qint64 ms;
    double bar;
  } samples[] = {{0, -0.4}, {17500, 1.7}, {35000, 3.8}};
  for (const auto& s : samples) Sample(s.ms, s.bar);
  // Both axes round outwards to whole steps. Times from 0 to 35 s give 0 to 40, and 5 ticks mean 4
  // steps of 10. Pressures from -0.4 to 3.8 bar give -1 to 4, and 6 ticks mean 5 steps of 1. Whole
  // steps need no decimals, hence "%.0f".
  const struct {
    QValueAxis* axis;
    double min, max;
    int ticks;
    const char* format;
  } cases[] = {{x, 0, 40, 5, "%.0f"}, {y, -1, 4, 6, "%.0f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis->titleText().toStdString());
    EXPECT_DOUBLE_EQ(c.axis->min(), c.min);
    EXPECT_DOUBLE_EQ(c.axis->max(), c.max);
    EXPECT_EQ(c.axis->tickCount(), c.ticks);
    EXPECT_EQ(c.axis->labelFormat(), QLatin1String(c.format));
  }
  EXPECT_TRUE(Page().Chart1()->chart()->localizeNumbers()) << "labels with the system's decimal separator";

  // A span of a few hundredths ticks in hundredths.
  Page().ToolButton2Click();
  // The chart was cleared first, because the earlier points would keep the y axis wide. Now only
  // 0.034 bar has to be covered.
  Sample(0, 2.013);
  Sample(100, 2.047);
  EXPECT_EQ(y->labelFormat(), QStringLiteral("%.2f"));
  EXPECT_LE(y->min(), 2.013);
  EXPECT_GE(y->max(), 2.047);
}

TEST_F(SchreiberPageTest, AFailedSampleSaysWhatFailedAndNeverReachesTheChart) {
  auto& w = Connected(1);
  // Keeps the case without an answer short, as the job waits this long before it gives up.
  w.mDMU->mTimeout = 30;
  OnSim([&] { Transmitter(1)->setAppliedPressureBar(3.0); });
  Page().TimerSchreiberTimer();
  WaitForJobs();
  ASSERT_EQ(Page().Series1()->count(), 1);
  // The last good value. It must survive every failure below, so it is read once, before the first
  // fault.
  const double kept = w.mDMU->PressureValueInBar();

  // Each case pairs a fault with the text DeviceErrorText gives for the matching result, so the
  // table must show the same wording as that function for node 1.
  const struct {
    const char* what;
    std::function<void()> fault;
    QString text;
  } cases[] = {
      {"abort", [&] { Node(1)->faults().abortCode = 0x06020000; },
       DeviceErrorText(SDO_ABORT, 0x06020000, 0, 1)},
      {"driver", [] { sim::Simulation::instance().bus().refuseWrites(CAN_ERR_QXMTFULL, 0, 1); },
       DeviceErrorText(SDO_DRIVER_ERROR, 0, CAN_ERR_QXMTFULL, 1)},
      {"no answer", [&] { Node(1)->faults().silent = true; }, DeviceErrorText(SDO_TIMEOUT, 0, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the node's faults from the case before, otherwise two causes could be active at once.
    OnSim([&] { Node(1)->faults() = {}; });
    OnSim(c.fault);
    Page().TimerSchreiberTimer();
    WaitForJobs();
    // Failures are added to the same table as values, so the newest line belongs to this case.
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
  w.SetTabVisible(w.tabEntwicklung, true);
  auto& ui = Page().ui();
  ui.SpinEditChart->setValue(100);
  ui.CheckBoxAufzeichnen->setChecked(true);
  // In Qt, setChecked emits no clicked signal, so the click handler is called by hand. It takes
  // the interval from the spin box, which is why that was set first.
  Page().CheckBoxAufzeichnenClick();
  ASSERT_TRUE(w.TimerSchreiber.isActive());
  EXPECT_EQ(w.TimerSchreiber.interval(), 100);
  EXPECT_FALSE(ui.SpinEditChart->isEnabled());

  // The page stays reachable without a node and without an open adapter; the other tabs wait.
  auto reachable = [&] {
    EXPECT_FALSE(w.ui.PageControl->isHidden());
    EXPECT_EQ(w.ui.PageControl->currentWidget(), w.tabEntwicklung);
    EXPECT_EQ(w.tabEntwicklung->ui.PageControlEntwicklung->currentWidget(), &Page());
    EXPECT_FALSE(w.ui.PageControl->isTabEnabled(w.ui.PageControl->indexOf(w.tabCalibration)));
    EXPECT_TRUE(w.ui.PageControl->isTabEnabled(w.ui.PageControl->indexOf(w.tabEntwicklung)));
    EXPECT_EQ(w.ui.MainStatusBar->currentMessage(), ResourceHandler.getResourceString(2503));
  };
  // Selects another tab on purpose: the disconnect has to bring the recorder's page back to the
  // front, and this would prove nothing if that page were already current.
  w.ui.PageControl->setCurrentWidget(w.tabCalibration);
  w.btnNodeDisconnectClick();
  EXPECT_TRUE(w.TimerSchreiber.isActive());
  reachable();
  w.btnCAN_CloseClick();
  WaitForJobs();
  EXPECT_TRUE(w.TimerSchreiber.isActive());
  reachable();
  // With the adapter closed every tick writes the driver's text; nothing is drawn.
  const int points = Page().Series1()->count();
  Page().TimerSchreiberTimer();
  WaitForJobs();
  EXPECT_EQ(Page().Series1()->count(), points);
  // The real timer is running at 100 ms and may add lines of its own during the wait, so the test
  // looks at the last line and not at the number of lines.
  const QStringList cells = Lines().last().split(u'\t');
  ASSERT_EQ(cells.size(), 2);
  EXPECT_FALSE(cells[1].isEmpty());
  EXPECT_TRUE(w.TimerSchreiber.isActive());

  // Off, a new interval, on again.
  ui.CheckBoxAufzeichnen->setChecked(false);
  Page().CheckBoxAufzeichnenClick();
  EXPECT_FALSE(w.TimerSchreiber.isActive());
  EXPECT_TRUE(ui.SpinEditChart->isEnabled());
  // The spin box is locked while recording, so a new interval can be entered only in between and
  // takes effect when recording is switched on again.
  ui.SpinEditChart->setValue(2000);
  ui.CheckBoxAufzeichnen->setChecked(true);
  Page().CheckBoxAufzeichnenClick();
  EXPECT_EQ(w.TimerSchreiber.interval(), 2000);
  EXPECT_TRUE(mPrompter.mShown.isEmpty());

  // Connected again, every tab can be used; switched off, a disconnect hides the pages as always.
  w.btnCAN_InitClick();
  WaitForJobs();
  // The adapter has to be open before the node can be connected, hence the wait between the two.
  w.btnNodeConnectClick();
  WaitForJobs();
  // Recording is still on here, so it is the connection that frees the tabs.
  for (int i = 0; i < w.ui.PageControl->count(); ++i) EXPECT_TRUE(w.ui.PageControl->isTabEnabled(i)) << i;
  // Has to come before the disconnect, since an active recording keeps the pages visible.
  ui.CheckBoxAufzeichnen->setChecked(false);
  Page().CheckBoxAufzeichnenClick();
  w.btnNodeDisconnectClick();
  EXPECT_TRUE(w.ui.PageControl->isHidden());
}

// The chart keeps the newest points; the table keeps every sample, and Save writes them all.
TEST_F(SchreiberPageTest, ChartIsBoundedAndTheTableKeepsEverySample) {
  Connected(1);
  const int extra = 25;
  // One sample per second makes x equal to the sample's number. With 25 samples more than the
  // chart holds, points 0 to 24 drop out and the first one left is at x = 25. The origin stays at
  // the first sample ever taken and does not move to the oldest point kept.
  for (int i = 0; i < DevSchreiberPage::kMaxChartPoints + extra; ++i) Sample(i * 1000, i % 10);
  auto* series = Page().Series1();
  ASSERT_EQ(series->count(), DevSchreiberPage::kMaxChartPoints);
  EXPECT_EQ(series->at(0).x(), double(extra)) << "the oldest points went";
  EXPECT_EQ(series->at(series->count() - 1).x(), double(DevSchreiberPage::kMaxChartPoints + extra - 1));
  // Compared with "at most" and "at least" because the axis may reach beyond the points to a round
  // value.
  EXPECT_LE(Page().AxisX()->min(), series->at(0).x()) << "the x axis follows the points kept";
  EXPECT_GE(Page().AxisX()->max(), series->at(series->count() - 1).x());
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), DevSchreiberPage::kMaxChartPoints + extra);
  // Point and row numbers differ once points have dropped out: the last point belongs to a row 25
  // higher. The label must still be the stamp of the point's own sample.
  EXPECT_EQ(Page().PointLabel(series->count() - 1), lines.last().split(u'\t').first());
  EXPECT_EQ(Page().ui().TableSchreiber->model()->rowCount(), lines.size()) << "the view shows the record";

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("all.txt"));
  mPrompter.mFiles << file;
  Page().ToolButtonSaveSchreiberClick();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Lines end in CR LF, the last one included, and the text is in the system's 8-bit encoding, so
  // it is decoded the same way here.
  EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
      << "the first samples too, long gone from the chart";
}

TEST_F(SchreiberPageTest, TheTableIsSavedLineByLine) {
  Connected(1);
  for (int i = 0; i < 3; ++i) {
    // No clock is set in this test, so the stamps come from the page's own clock. The expected
    // content is therefore built from the table and not from fixed times.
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
  // The one queued file name was used up by the first save, so this dialog returns no name, as if
  // it had been cancelled.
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
  w.mDMU->mTimeout = 3000;  // far beyond the slow answers, however busy the machine
  // Each answer takes 50 ms, long enough for the tick below to arrive while the read is still
  // under way.
  OnSim([&] {
    Node(1)->faults().lateMs = 50;
    Transmitter(1)->setAppliedPressureBar(6.0);
  });
  w.tabDeviceInformation->btnReadPressureValueClick();  // the slow exchange
  // Called without waiting for the read, so the tick finds the bus in use. The wait afterwards
  // covers both jobs.
  Page().TimerSchreiberTimer();
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('|').toStdString();
  EXPECT_NEAR(w.mDMU->PressureValueInBar(), 6.0, 1e-3);
  // The single read on the other tab adds no line of its own, so this one line comes from the
  // tick.
  EXPECT_EQ(Lines().size(), 1);
  EXPECT_EQ(Page().Series1()->count(), 1);
}

}  // namespace

namespace {

// Each row shows the moment it was taken at, in the offset from UTC of that moment (a recording through
// the change to summer time keeps both), and its own value or failure text.
TEST(SchreiberTableModelTest, RowsShowTheirOwnMomentAndText) {
  // 01:59:59.900 at one hour from UTC plus 200 ms is 02:00:00.100, which reads 03:00:00.100 at two
  // hours from UTC. The two rows are 200 ms apart although their local times differ by more than
  // an hour.
  const QDateTime winter(QDate(2024, 3, 31), QTime(1, 59, 59, 900), QTimeZone(3600));
  const QDateTime summer = winter.addMSecs(200).toTimeZone(QTimeZone(7200));
  // An empty failure text marks a value row. Values and failures are mixed, and "no answer" comes
  // twice with another text in between, so a row that picked up its neighbour's content would be
  // noticed. The digits differ as well: 1.25 is shown with two, 2.5 with three as 2.500, with the
  // system's separator.
  const struct {
    QDateTime time;
    double value;
    int digits;
    QString failure;
  } rows[] = {
      {winter, 1.25, 2, {}},
      {summer, 0, 0, QStringLiteral("no answer")},
      {summer.addMSecs(100), 2.5, 3, {}},
      {summer.addMSecs(200), 0, 0, QStringLiteral("aborted")},
      {summer.addMSecs(300), 0, 0, QStringLiteral("no answer")},
  };
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  SchreiberTableModel model;
  for (const auto& r : rows) {
    if (r.failure.isEmpty())
      model.AddValue(r.time, r.value, r.digits);
    else
      model.AddFailure(r.time, r.failure);
  }
  // Has to hold before the loop, which uses the model's row number as an index into the array.
  ASSERT_EQ(model.Count(), qsizetype(std::size(rows)));
  for (qsizetype i = 0; i < model.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(model.Stamp(i), SchreiberTableModel::StampText(rows[i].time));
    // The view's first column and the saved line must both carry the same stamp as Stamp(), so
    // screen and file cannot disagree.
    EXPECT_EQ(model.data(model.index(int(i), 0)).toString(), model.Stamp(i));
    EXPECT_EQ(model.Line(i), model.Stamp(i) + QLatin1Char('\t') + model.Text(i));
    EXPECT_EQ(model.Text(i), rows[i].failure.isEmpty() ? locale.toString(rows[i].value, 'f', rows[i].digits)
                                                       : rows[i].failure);
  }
}

}  // namespace
