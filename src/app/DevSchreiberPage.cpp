#include "DevSchreiberPage.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileInfo>
#include <QLineSeries>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "firmware/BootloaderOutput.h"
#include "jobs/tJobRunner.h"
#include "ui_DevSchreiberPage.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
constexpr uint8_t kUnitBarIndex = 1;
}  // namespace

DevSchreiberPage::DevSchreiberPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                                   QTimer& pTimerSchreiber, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevSchreiberPage>()),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mTimer(pTimerSchreiber) {
  mUi->setupUi(this);
  mUi->MemoSchreiber->setMaximumBlockCount(kMaxTableLines);

  auto* chart = new QChart;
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
  mAxisX->setLabelFormat(QStringLiteral("%d"));
  mAxisY = new QValueAxis;
  chart->addAxis(mAxisX, Qt::AlignBottom);
  chart->addAxis(mAxisY, Qt::AlignLeft);
  mSeries->attachAxis(mAxisX);
  mSeries->attachAxis(mAxisY);
  mAxisX->setRange(0, 10);
  mAxisY->setRange(0, 1);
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
}

void DevSchreiberPage::CheckBoxAufzeichnenClick() {
  if (mUi->SpinEditChart->hasAcceptableInput())
    mTimer.setInterval(mUi->SpinEditChart->value());
  else
    mPrompter.message(IPrompter::Kind::Plain, T(1210));
  if (mUi->CheckBoxAufzeichnen->isChecked())
    mTimer.start();
  else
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
  };
  auto s = std::make_shared<Sample>();
  s->stamp = MemoTimeStamp();
  mJobs.postTick(
      QStringLiteral("recorder"), this,
      [this, s] {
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
      [this, s] {
        if (s->cancelled) return;
        if (!s->ok) {
          AppendLine(s->stamp + QLatin1Char('\t') + s->failure);
          return;
        }
        AddPoint(s->value, s->stamp);
        const double bar = tCANopenDMU::ConvertBarToUnit(kUnitBarIndex, s->value);
        AppendLine(s->stamp + QLatin1Char('\t') +
                   DeviceInfo::FixedText(bar, mDMU.GetDisplayDigits(kUnitBarIndex), QLocale::system()));
      });
}

void DevSchreiberPage::AddPoint(double pBar, const QString& pLabel) {
  if (mSeries->count() >= kMaxChartPoints) {
    mSeries->removePoints(0, mSeries->count() - kMaxChartPoints + 1);
    while (mLabels.size() >= size_t(kMaxChartPoints)) mLabels.pop_front();
  }
  mSeries->append(double(mNextX++), pBar);
  mLabels.push_back(pLabel);
  // The x axis shows the points kept; the y axis their span.
  const QList<QPointF> points = mSeries->points();
  const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  const double margin = std::max((hi->y() - lo->y()) * 0.05, std::max(1e-6, std::fabs(hi->y()) * 1e-4));
  mAxisY->setRange(lo->y() - margin, hi->y() + margin);
  mAxisX->setRange(points.front().x(), std::max(points.front().x() + 10.0, points.back().x()));
}

void DevSchreiberPage::AppendLine(const QString& pLine) {
  mUi->MemoSchreiber->appendPlainText(pLine);
}

void DevSchreiberPage::ShowPointLabel(const QPointF& pPoint, bool pState) {
  if (!pState || mSeries->count() == 0) {
    QToolTip::hideText();
    return;
  }
  const double first = mSeries->at(0).x();
  const auto i = qint64(std::lround(pPoint.x() - first));
  if (i < 0 || i >= qint64(mLabels.size())) return;
  QToolTip::showText(QCursor::pos(), mLabels[size_t(i)] + QLatin1Char('\t') +
                                         QLocale::system().toString(mSeries->at(int(i)).y()));
}

void DevSchreiberPage::ToolButton2Click() {
  mSeries->clear();
  mLabels.clear();
  mNextX = 0;
  mAxisX->setRange(0, 10);
}

void DevSchreiberPage::ToolButtonSaveSchreiberClick() {
  const QString file = mPrompter.saveFileName(T(1216), T(1217));
  if (file.isEmpty()) return;  // cancelled
  QSaveFile out(file);
  const QStringList lines = mUi->MemoSchreiber->toPlainText().split(QLatin1Char('\n'));
  const int count = mUi->MemoSchreiber->document()->isEmpty() ? 0 : int(lines.size());
  bool ok = out.open(QIODevice::WriteOnly);
  if (ok) {
    QTextStream stream(&out);
    stream.setEncoding(QStringConverter::System);
    for (int i = 0; i < count; ++i) stream << lines[i] << "\r\n";
    stream.flush();
    ok = stream.status() == QTextStream::Ok && out.commit();
  }
  if (!ok) {
    mPrompter.error(T(1219).arg(QFileInfo(file).fileName(), out.errorString()));
    return;
  }
  mPrompter.information(T(1218).arg(count).arg(QFileInfo(file).fileName()));
}
