#pragma once

#include <QDateTime>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class IPrompter;
class QChartView;
class QLineSeries;
class QTimer;
class QValueAxis;
class SchreiberTableModel;
class tCANopenDMU;
class tJobRunner;

namespace Ui {
class DevSchreiberPage;
}

// The development page "Schreiber": records the pressure of the connected node at a fixed interval as
// points of a line chart and rows of a table. Recording runs on its own timer until switched off,
// through tab changes, state changes and failed samples. The chart keeps the newest kMaxChartPoints
// points and scrolls with them; the table keeps every sample as numbers (SchreiberTableModel, 16 bytes a
// sample) and formats only the rows shown, so that a recording left running overnight neither slows the
// window nor grows its memory much; every sample can be saved to a file.
// The chart's x axis is the time in seconds since the first point (after a Clear: since the next one),
// its y axis the pressure in bar; both axes have titles and ticks at round values. The table's times
// carry milliseconds.
class DevSchreiberPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxChartPoints = 3000;

  DevSchreiberPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QTimer& pTimerSchreiber,
                   QWidget* parent = nullptr);
  ~DevSchreiberPage() override;

  void InitStrings();

  void CheckBoxAufzeichnenClick();
  // One sample, read in a job queued behind a running one (once at most), never skipped. Only the node
  // connected when recording started is sampled: once the device object points elsewhere (another
  // connect, the device search), recording stops with a line that says so.
  void TimerSchreiberTimer();
  // Clears the chart; the table keeps its lines.
  void ToolButton2Click();
  // Saves every sample of the table, one line each, to a file the user chooses.
  void ToolButtonSaveSchreiberClick();

  Ui::DevSchreiberPage& ui() { return *mUi; }
  const SchreiberTableModel& Table() const { return *mTable; }
  SchreiberTableModel& Table() { return *mTable; }
  QLineSeries* Series1() const { return mSeries; }
  QChartView* Chart1() const { return mChartView; }
  // The date-and-time label of the chart's point i.
  QString PointLabel(int i) const { return mLabels.at(size_t(i)); }
  QValueAxis* AxisX() const { return mAxisX; }
  QValueAxis* AxisY() const { return mAxisY; }
  // The clock of the samples' times (the local time unless a test sets another).
  void SetClock(std::function<QDateTime()> pNow) { mNow = std::move(pNow); }
  // The table's date-and-time text of a moment: the system's short date and long time, with milliseconds.
  static QString StampText(const QDateTime& pTime);

 private:
  void AddPoint(const QDateTime& pTime, double pBar, const QString& pLabel);
  // A row for the table; the view follows the newest row unless it was scrolled away from it.
  void AppendSample(const QDateTime& pTime, const double* pBar, const QString& pFailure);
  void ShowPointLabel(const QPointF& pPoint, bool pState);
  // Puts both axes on round ticks around the points kept (an empty chart shows 0..10 s).
  void ScaleAxes();

  std::unique_ptr<Ui::DevSchreiberPage> mUi;
  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  tJobRunner& mJobs;
  QTimer& mTimer;
  QChartView* mChartView = nullptr;
  QLineSeries* mSeries = nullptr;
  QValueAxis* mAxisX = nullptr;
  QValueAxis* mAxisY = nullptr;
  // The node a recording samples: the one connected when recording started (taken by a job, at the first
  // tick when no start took it). Used on the job worker only.
  struct RecordedNode {
    bool taken = false;
    bool stopped = false;  // the node went; the recording was stopped
    uint8_t node = 0;      // 0: none was connected
  };
  RecordedNode mRecorded;
  // Ends recording after its node went (GUI thread).
  void StopRecording();
  SchreiberTableModel* mTable = nullptr;
  std::deque<QString> mLabels;
  QDateTime mStart;  // the time of x = 0; invalid until the first point after a Clear
  std::function<QDateTime()> mNow = [] { return QDateTime::currentDateTime(); };
};
