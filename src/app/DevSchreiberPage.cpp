#include "DevSchreiberPage.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineSeries>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "SchreiberTableModel.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "common/tNiceScale.h"
#include "common/tTextFile.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"
#include "ui_DevSchreiberPage.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
constexpr uint8_t kUnitBarIndex = 1;
// Ticks per axis at most; an empty chart spans kEmptySeconds.
constexpr int kMaxTicks = 7;
constexpr double kEmptySeconds = 10.0;

void Apply(QValueAxis* pAxis, const tNiceScale& pScale) {
  pAxis->setRange(pScale.min, pScale.max);
  pAxis->setTickCount(pScale.ticks);
  pAxis->setLabelFormat(QStringLiteral("%.%1f").arg(pScale.decimals));
}
}  // namespace

QString DevSchreiberPage::StampText(const QDateTime& pTime) {
  return SchreiberTableModel::StampText(pTime);
}

DevSchreiberPage::DevSchreiberPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                                   QTimer& pTimerSchreiber, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevSchreiberPage>()),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mTimer(pTimerSchreiber) {
  mUi->setupUi(this);
  mTable = new SchreiberTableModel(this);
  QTableView* table = mUi->TableSchreiber;
  table->setModel(mTable);
  // Rows of one height: the view computes where a row is instead of measuring each one.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->hide();
  table->horizontalHeader()->hide();
  // Sized once, by the first row: fitting the columns to their contents would format rows at every sample.
  table->horizontalHeader()->setStretchLastSection(true);
  table->setShowGrid(false);
  table->setWordWrap(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* chart = new QChart;
  chart->setLocalizeNumbers(true);
  chart->legend()->hide();
  chart->setTitle({});
  chart->setBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(false);
  mSeries = new QLineSeries;
  mSeries->setObjectName(QStringLiteral("Series1"));
  mSeries->setColor(QColor(0xFF, 0x00, 0x00));
  mSeries->setPointsVisible(false);
  mSeries->setPointLabelsVisible(false);
  chart->addSeries(mSeries);
  mAxisX = new QValueAxis;
  mAxisX->setObjectName(QStringLiteral("AxisTime"));
  mAxisY = new QValueAxis;
  mAxisY->setObjectName(QStringLiteral("AxisPressure"));
  chart->addAxis(mAxisX, Qt::AlignBottom);
  chart->addAxis(mAxisY, Qt::AlignLeft);
  mSeries->attachAxis(mAxisX);
  mSeries->attachAxis(mAxisY);
  ScaleAxes();
  mChartView = new QChartView(chart);
  mChartView->setObjectName(QStringLiteral("Chart1"));
  mChartView->setRenderHint(QPainter::Antialiasing);
  mUi->tabSchreiberChart->layout()->addWidget(mChartView);

  connect(mUi->ToolButton2, &QToolButton::clicked, this, &DevSchreiberPage::ToolButton2Click);
  connect(mUi->ToolButtonSaveSchreiber, &QToolButton::clicked, this,
          &DevSchreiberPage::ToolButtonSaveSchreiberClick);
  connect(mUi->CheckBoxAufzeichnen, &QCheckBox::clicked, this, &DevSchreiberPage::CheckBoxAufzeichnenClick);
  connect(&mTimer, &QTimer::timeout, this, &DevSchreiberPage::TimerSchreiberTimer);
  connect(mSeries, &QLineSeries::hovered, this, &DevSchreiberPage::ShowPointLabel);
}

DevSchreiberPage::~DevSchreiberPage() = default;

void DevSchreiberPage::InitStrings() {
  mUi->ToolButton2->setText(T(1211));
  mUi->CheckBoxAufzeichnen->setText(T(1212));
  mUi->PageControlSchreiber->setTabText(0, T(1213));
  mUi->PageControlSchreiber->setTabText(1, T(1214));
  mUi->ToolButtonSaveSchreiber->setText(T(1215));
  mAxisX->setTitleText(T(2501));
  mAxisY->setTitleText(T(2502).arg(QString::fromUtf8(kPressureUnits[kUnitBarIndex].name)));
}

void DevSchreiberPage::CheckBoxAufzeichnenClick() {
  if (mUi->SpinEditChart->hasAcceptableInput())
    mTimer.setInterval(mUi->SpinEditChart->value());
  else
    mPrompter.message(IPrompter::Kind::Plain, T(1210));
  if (mUi->CheckBoxAufzeichnen->isChecked()) {
    // The node to record is the one connected now: taken by a job, so that it is the device object's
    // node after every job queued before.
    mJobs.postTick(QStringLiteral("recorder start"), this, [this] {
      mRecorded = {true, false, mDMU.TypeIdentified() ? mDMU.mNodeID : uint8_t(0)};
    });
    mTimer.start();
  } else
    mTimer.stop();
  mUi->SpinEditChart->setEnabled(!mTimer.isActive());
}

void DevSchreiberPage::TimerSchreiberTimer() {
  // Every tick is recorded: a tick that comes while another job runs waits behind it (once at most).
  struct Sample {
    QString stamp;
    QString failure;  // the table's text when no value was read
    double value = 0.0;
    bool ok = false;
    bool cancelled = false;
    bool gone = false;     // the recorded node went: recording stops
    bool skipped = false;  // a tick queued before the stop
  };
  auto s = std::make_shared<Sample>();
  const QDateTime now = mNow();
  s->stamp = StampText(now);
  mJobs.postTick(
      QStringLiteral("recorder"), this,
      [this, s] {
        if (!mRecorded.taken) mRecorded = {true, false, mDMU.TypeIdentified() ? mDMU.mNodeID : uint8_t(0)};
        if (mRecorded.stopped) {
          s->skipped = true;
          return;
        }
        if (mRecorded.node == 0 || !mDMU.TypeIdentified() || mDMU.mNodeID != mRecorded.node) {
          // Another node's pressure is no sample of this recording.
          s->gone = mRecorded.stopped = true;
          s->failure = mRecorded.node == 0 ? T(2933) : T(2932).arg(mRecorded.node);
          return;
        }
        uint32_t err = 0;
        uint8_t rc = SDO_OK;
        try {
          rc = mDMU.GetPressureValueInBar(s->value, err);
        } catch (const eSendaro& e) {
          // No identified transmitter (never connected): the table says so, recording goes on.
          s->failure = e.message();
          return;
        }
        s->cancelled = rc == SDO_DRIVER_ERROR && err == CAN_ERR_CANCELLED;
        s->ok = rc == SDO_OK;
        if (s->ok)
          mDMU.setPressureValueInBar(s->value);
        else  // the value slot of a failure holds no pressure: nothing is drawn and nothing is kept
          s->failure = mDMU.DecodeErrorMessage(rc, mDMU.LastAnswerData(), err);
      },
      [this, s, now] {
        if (s->cancelled || s->skipped) return;
        if (s->gone) {
          AppendSample(now, nullptr, s->failure);
          StopRecording();
          return;
        }
        if (!s->ok) {
          AppendSample(now, nullptr, s->failure);
          return;
        }
        AddPoint(now, s->value, s->stamp);
        const double bar = tCANopenDMU::ConvertBarToUnit(kUnitBarIndex, s->value);
        AppendSample(now, &bar, {});
      });
}

void DevSchreiberPage::StopRecording() {
  mTimer.stop();
  mUi->CheckBoxAufzeichnen->setChecked(false);
  mUi->SpinEditChart->setEnabled(true);
}

void DevSchreiberPage::AddPoint(const QDateTime& pTime, double pBar, const QString& pLabel) {
  if (mSeries->count() >= kMaxChartPoints) {
    mSeries->removePoints(0, mSeries->count() - kMaxChartPoints + 1);
    while (mLabels.size() >= size_t(kMaxChartPoints)) mLabels.pop_front();
  }
  if (!mStart.isValid()) mStart = pTime;
  mSeries->append(mStart.msecsTo(pTime) / 1000.0, pBar);
  mLabels.push_back(pLabel);
  ScaleAxes();
}

void DevSchreiberPage::ScaleAxes() {
  if (mSeries->count() == 0) {
    Apply(mAxisX, tNiceScale::For(0.0, kEmptySeconds, kMaxTicks));
    Apply(mAxisY, tNiceScale::For(0.0, 1.0, kMaxTicks));
    return;
  }
  // The x axis shows the points kept, at least kEmptySeconds; the y axis their span.
  const QList<QPointF> points = mSeries->points();
  const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  const double first = points.front().x();
  Apply(mAxisX, tNiceScale::For(first, std::max(first + kEmptySeconds, points.back().x()), kMaxTicks));
  Apply(mAxisY, tNiceScale::For(lo->y(), hi->y(), kMaxTicks));
}

void DevSchreiberPage::AppendSample(const QDateTime& pTime, const double* pBar, const QString& pFailure) {
  QScrollBar* bar = mUi->TableSchreiber->verticalScrollBar();
  const bool following = bar->value() == bar->maximum();
  if (pBar)
    mTable->AddValue(pTime, *pBar, mDMU.GetDisplayDigits(kUnitBarIndex));
  else
    mTable->AddFailure(pTime, pFailure);
  if (mTable->Count() == 1) mUi->TableSchreiber->resizeColumnToContents(0);
  if (following) mUi->TableSchreiber->scrollToBottom();
}

void DevSchreiberPage::ShowPointLabel(const QPointF& pPoint, bool pState) {
  if (!pState || mSeries->count() == 0) {
    QToolTip::hideText();
    return;
  }
  // The point nearest in time to where the line was touched.
  const QList<QPointF> points = mSeries->points();
  auto it = std::lower_bound(points.begin(), points.end(), pPoint.x(),
                             [](const QPointF& p, double x) { return p.x() < x; });
  if (it == points.end() || (it != points.begin() && pPoint.x() - (it - 1)->x() < it->x() - pPoint.x())) --it;
  const auto i = size_t(it - points.begin());
  if (i >= mLabels.size()) return;
  QToolTip::showText(QCursor::pos(), mLabels[i] + QLatin1Char('\t') + QLocale::system().toString(it->y()));
}

void DevSchreiberPage::ToolButton2Click() {
  mSeries->clear();
  mLabels.clear();
  mStart = QDateTime();
  ScaleAxes();
}

void DevSchreiberPage::ToolButtonSaveSchreiberClick() {
  const QString file = mPrompter.saveFileName(T(1216), T(1217));
  if (file.isEmpty()) return;  // cancelled
  QStringList lines;
  for (qsizetype row = 0; row < mTable->Count(); ++row) {
    // As a plain text document gives it: a text of several lines (a failure's explanation) as those
    // lines, a no-break space as a space.
    QString text = mTable->Line(row);
    text.replace(QChar::Nbsp, QLatin1Char(' '))
        .replace(QChar::LineSeparator, QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    lines += text.split(QLatin1Char('\n'));
  }
  const qsizetype count = lines.size();
  QString error;
  if (!tTextFile::WriteCrLfLines(file, lines, &error)) {
    mPrompter.error(T(1219).arg(QFileInfo(file).fileName(), error));
    return;
  }
  mPrompter.information(T(1218).arg(count).arg(QFileInfo(file).fileName()));
}
