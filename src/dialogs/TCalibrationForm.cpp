/*
 * Leads the user through a two-point scaling: a reference for the start of the span, one for its
 * end, then storing with the next calibration date. Prepare hands over the device and enters the
 * first state; from there Confirm starts a job for the current state, and the job's done callback
 * on the GUI thread moves to the next state or closes the dialog. mDone marks a dialog that has
 * stored or is being cancelled, which ends further input and live readings. Cancelling queues a
 * reset job and closes the dialog after it.
 */
#include "dialogs/TCalibrationForm.h"

#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QTimer>

#include "calibration/CalibrationPlausibility.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/InputScaling.h"
#include "calibration/WriteSafetyTexts.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tCancelToken.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "dialogs/TFormSimulation.h"
#include "dialogs/TReferenceKeyFilter.h"
#include "jobs/tJobRunner.h"
#include "sim/Simulation.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

// Both prompters lead to pPrompter: mPrompter serves the checks on the GUI thread, mJobPrompter
// the code that runs inside jobs.
TCalibrationForm::TCalibrationForm(IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent)
    : QDialog(parent), mPrompter(pPrompter), mJobPrompter(pPrompter), mJobs(pJobs) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  InitStrings();
  const QDate today = QDate::currentDate();
  ui.DateTimePickerCaliDate->setDate(today.addDays(365));
  ui.DateTimePickerCaliDate->setMinimumDate(today);
  // The combo box index is used as the index into kPressureUnits throughout, so the items must
  // keep the table's order.
  for (const tPressureUnit& unit : kPressureUnits) ui.ComboBoxUnit->addItem(QString::fromUtf8(unit.name));
  new TReferenceKeyFilter(ui.edReferenzValue);
  connect(ui.btnConfirm, &QPushButton::clicked, this, &TCalibrationForm::btnConfirmClick);
  connect(ui.btnCancel, &QPushButton::clicked, this, &TCalibrationForm::btnCancelClick);
  // textChanged also fires when ShowLimit sets the text, so a new suggestion updates the Confirm
  // button too.
  connect(ui.edReferenzValue, &QLineEdit::textChanged, this, &TCalibrationForm::edReferenzValueChange);
  // activated fires on a user's choice, not on setCurrentIndex, so the unit set by
  // SetComponentState does not run ShowLimit a second time.
  connect(ui.ComboBoxUnit, &QComboBox::activated, this, &TCalibrationForm::ComboBoxUnitChange);
  connect(ui.SpinEditCaliCycle, &QSpinBox::valueChanged, this, &TCalibrationForm::SpinEditCaliCycleChange);
  connect(ui.btnSimulation, &QPushButton::clicked, this, [this] {
    TFormSimulation simulation(this);
    simulation.exec();
  });
  ui.btnSimulation->setVisible(sim::Simulation::instance().configured());
  // The live reading, under the hints: what the transmitter reads while the pressure is applied.
  mLive = new QLabel(this);
  mLive->setObjectName(QStringLiteral("LabelLiveReading"));
  // Without a layout nothing would place the label, and it would lie over other controls, so it is
  // hidden.
  if (QLayout* l = layout())
    l->addWidget(mLive);
  else
    mLive->setVisible(false);
  mLiveTimer = new QTimer(this);
  mLiveTimer->setInterval(1000);
  connect(mLiveTimer, &QTimer::timeout, this, &TCalibrationForm::RefreshReading);
}

QString TCalibrationForm::LiveReadingText() const {
  return mLive ? mLive->text() : QString();
}

// An empty pBar, a failed reading, shows dashes instead of a number. Must run on the GUI thread,
// as it reads and writes widgets.
void TCalibrationForm::ShowReading(std::optional<double> pBar) {
  if (!mDMU || !mLive) return;
  // currentIndex is -1 with nothing selected, which the cast would turn into 255, far outside the
  // unit table; qMax makes it 0.
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  const QString value = pBar ? DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, *pBar),
                                                     mDMU->GetDisplayDigits(unit), QLocale::system()) +
                                   QLatin1Char(' ') + QString::fromUtf8(kPressureUnits[unit].name)
                             : QStringLiteral("- - - -");
  mLive->setText(CalText::Text(CalText::ReadingNow).arg(value));
}

// Runs inside a job, so the label is updated by a call queued to the GUI thread; with the dialog
// as its context, that call is dropped if the dialog is destroyed first. pBar counts as a reading
// only if true is returned.
bool TCalibrationForm::ReadPressure(double& pBar) {
  uint32_t err = 0;
  const bool ok = mDMU->GetPressureValueInBar(pBar, err) == SDO_OK;
  const std::optional<double> shown = ok ? std::optional<double>(pBar) : std::nullopt;
  QMetaObject::invokeMethod(
      this, [this, shown] { ShowReading(shown); }, Qt::QueuedConnection);
  return ok;
}

void TCalibrationForm::RefreshReading() {
  if (!mDMU || mDone || JobRunning()) return;
  // A background job: it never holds up a point, and its result is dropped with the dialog.
  auto read = std::make_shared<std::optional<double>>();
  // The job captures the device pointer and a shared result instead of the dialog, so the worker
  // touches no member of it. A failed exchange leaves the result empty.
  tCANopenDMU* dmu = mDMU;
  mJobs.postTick(
      QStringLiteral("scaling live reading"), this,
      [dmu, read] {
        double bar = 0.0;
        uint32_t err = 0;
        if (dmu->GetPressureValueInBar(bar, err) == SDO_OK) *read = bar;
      },
      [this, read] { ShowReading(*read); });
}

void TCalibrationForm::InitStrings() {
  setWindowTitle(T(100));
  ui.LabelKaliZyklus1->setText(T(501));
  ui.LabelKaliZyklus2->setText(T(502));
  ui.btnSimulation->setText(CalText::Text(CalText::Simulation));
}

// Has to run before the dialog is used: SetComponentState and the click handlers dereference mDMU.
// The calibration cycle panel is shown for three device types only.
void TCalibrationForm::Prepare(tCANopenDMU& pDMU) {
  mDMU = &pDMU;
  const tDMUType t = pDMU.DMUType();
  ui.PanelCaliCycle->setVisible(t == dtTXA || t == dtTXAV1 || t == dtM7X);
  FirstActivation();
}

void TCalibrationForm::Calibration(tCANopenDMU& pDMU) {
  Prepare(pDMU);
  // Sized after Prepare, because showing or hiding the cycle panel changes the size hint.
  adjustSize();
  setFixedSize(sizeHint());
  if (const QScreen* scr = screen()) {
    QRect r = frameGeometry();
    r.moveCenter(scr->availableGeometry().center());
    move(r.topLeft());
  }
  exec();
}

void TCalibrationForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (mDMU) FirstActivation();
}

void TCalibrationForm::FirstActivation() {
  // Runs once per dialog object. Prepare gets here before exec() shows the dialog, and showEvent
  // calls again; without the flag that second call, or a later show, would put the dialog back to
  // point 1.
  if (mActivated) return;
  mActivated = true;
  if (mLiveTimer) mLiveTimer->start();
  // Stays off unless the suggestion set by SetComponentState parses as a number, which
  // edReferenzValueChange checks.
  ui.btnConfirm->setEnabled(false);
  SetComponentState(csWaitForMBA);
}

// Parses with the system locale, the same one ShowLimit writes with, so a suggestion reads back as
// it was shown: with a decimal comma, "1,5" gives 1.5. Empty or invalid text returns false.
bool TCalibrationForm::ReferenceValue(double& pValue) const {
  bool ok = false;
  pValue = QLocale::system().toDouble(ui.edReferenzValue->text(), &ok);
  return ok;
}

void TCalibrationForm::ShowLimit(double pBar) {
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  ui.edReferenzValue->setText(DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, pBar),
                                                    mDMU->GetDisplayDigits(unit), QLocale::system()));
  ui.edReferenzValue->selectAll();  // a typed reference replaces the suggestion
}

void TCalibrationForm::SetComponentState(tComponentState pState) {
  // Set before the fields change, because ShowLimit's text change calls edReferenzValueChange,
  // which reads the state.
  mActualState = pState;
  // A device whose physical unit is not a pressure has no matching entry in the list, so bar is
  // preselected.
  const int deviceUnit = mDMU->PhysicalUnitIsPressure() ? mDMU->PhysicalUnitIndex() : kUnitBar;
  ui.MemoHint->clear();
  switch (pState) {
    case csWaitForMBA:
      setWindowTitle(T(100));
      ui.btnConfirm->setText(T(101));
      ui.btnCancel->setText(T(102));
      for (int id = 103; id <= 108; ++id) ui.MemoHint->appendPlainText(T(id));
      // The unit comes before ShowLimit, which reads the combo box to convert the limit and choose
      // its digits.
      ui.ComboBoxUnit->setCurrentIndex(deviceUnit);
      ShowLimit(mDMU->SpanStartInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case csWaitForMBE:
      ui.btnConfirm->setText(T(109));
      for (int id = 110; id <= 115; ++id) ui.MemoHint->appendPlainText(T(id));
      ui.ComboBoxUnit->setCurrentIndex(deviceUnit);
      ShowLimit(mDMU->SpanEndInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case csCalibrationFinished:
      ui.btnConfirm->setText(T(116));
      for (int id = 117; id <= 119; ++id) ui.MemoHint->appendPlainText(T(id));
      ui.edReferenzValue->setVisible(false);
      ui.ComboBoxUnit->setVisible(false);
      ui.btnConfirm->setEnabled(true);
      break;
  }
}

// Keeps the job's token in mRunning so that reject can stop it. Count and token are cleared before
// pDone, so the callback already finds this job gone.
void TCalibrationForm::RunJob(std::function<void()> pWork, std::function<void(tJobEnd)> pDone) {
  ++mPendingJobs;
  mRunning = GuiJob::Post(mJobs, this, std::move(pWork), [this, done = std::move(pDone)](tJobEnd end) {
    --mPendingJobs;
    mRunning.reset();
    done(end);
  });
}

// Moves to pNext only if the job completed and pSend returned true. After a refusal or an error
// the state stays, and Confirm is enabled again so that the user can repeat the same point.
void TCalibrationForm::SendPoint(std::function<bool()> pSend, tComponentState pNext) {
  ui.btnConfirm->setEnabled(false);
  auto sent = std::make_shared<bool>(false);
  RunJob([sent, send = std::move(pSend)] { *sent = send(); },
         [this, sent, pNext](tJobEnd end) {
           if (mDone) return;  // cancelled: the reset follows and closes the dialog
           ui.btnConfirm->setEnabled(true);
           if (end == tJobEnd::Completed && *sent) SetComponentState(pNext);
         });
}

// Asks on the GUI thread before a job is posted, so a rejected reference sends nothing for the
// point. The text is then selected for retyping.
bool TCalibrationForm::ReferenceAccepted(double pValue, uint8_t pUnit, double pSuggestedBar) {
  if (CalibrationPlausibility::ConfirmReference(*mDMU, mPrompter, pValue, pUnit, pSuggestedBar)) return true;
  ui.edReferenzValue->setFocus();
  ui.edReferenzValue->selectAll();
  return false;
}

void TCalibrationForm::btnConfirmClick() {
  // The disabled button alone is not enough: editing the reference during a job enables it again
  // through edReferenzValueChange.
  if (mDone || JobRunning()) return;
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  double value = 0.0;
  switch (mActualState) {
    case csWaitForMBA:
      if (!ReferenceValue(value) || !ReferenceAccepted(value, unit, mDMU->SpanStartInBar())) return;
      SendPoint(
          [this, value, unit] {
            // The reading at point 1 once the point is in the device (which may read the applied
            // pressure as the point's reference from then on), for the check at point 2.
            mReading1Bar.reset();
            if (!InputScaling::SendPoint1(*mDMU, mJobPrompter, value, unit)) return false;
            double bar = 0.0;
            // A failed reading does not fail the point, which is already in the device.
            // mReading1Bar then stays empty and point 2 is sent without the comparison.
            if (ReadPressure(bar)) mReading1Bar = bar;
            return true;
          },
          csWaitForMBE);
      break;
    case csWaitForMBE:
      if (!ReferenceValue(value) || !ReferenceAccepted(value, unit, mDMU->SpanEndInBar())) return;
      SendPoint(
          [this, value, unit] {
            // A reading that did not move from point 1's: the pressure of point 2 is not applied.
            if (mReading1Bar) {
              double bar = 0.0;
              // Unlike at point 1, a failed reading stops here, before point 2 is sent: with a
              // reading from point 1 at hand, the comparison must be possible. Returning false
              // keeps the dialog at csWaitForMBE.
              if (!ReadPressure(bar)) {
                mJobPrompter.error(CalText::Text(CalText::PointReadingFailed));
                return false;
              }
              if (!InputScaling::ReadingsApart(*mReading1Bar, bar, mDMU->SpanStartInBar(),
                                               mDMU->SpanEndInBar())) {
                const uint8_t u = unit;
                const int digits = mDMU->GetDisplayDigits(u);
                auto text = [&](double b) {
                  return DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(u, b), digits,
                                               QLocale::system()) +
                         QLatin1Char(' ') + QString::fromUtf8(kPressureUnits[u].name);
                };
                mJobPrompter.error(CalText::Text(CalText::PointNotMoved).arg(text(bar), text(*mReading1Bar)));
                return false;
              }
            }
            return InputScaling::SendPoint2(*mDMU, mJobPrompter, value, unit);
          },
          csCalibrationFinished);
      break;
    case csCalibrationFinished: {
      const QDate next = ui.DateTimePickerCaliDate->date();
      ui.btnConfirm->setEnabled(false);
      RunJob([this, next] { InputScaling::Finish(*mDMU, mJobPrompter, QDate::currentDate(), next); },
             [this](tJobEnd end) {
               if (mDone) return;  // cancelled: the reset follows and closes the dialog
               ui.btnConfirm->setEnabled(true);
               if (end != tJobEnd::Completed) return;
               // Set before closing, so that a later reject closes at once instead of posting the
               // reset, and timer ticks read nothing more.
               mDone = true;
               accept();
             });
      break;
    }
  }
}

void TCalibrationForm::btnCancelClick() {
  reject();
}

// Also reached through Escape and the window's close button. The first call with a device posts
// the reset and leaves the dialog open; calls during the reset do nothing, and its callback closes
// the dialog.
void TCalibrationForm::reject() {
  if (mClosing || !mDMU) {
    QDialog::reject();
    return;
  }
  if (mDone) {
    // Stored, or the reset of a cancel is on its way (the dialog closes after it).
    if (!JobRunning()) QDialog::reject();
    return;
  }
  // A running point or store stops first; the reset that discards what was sent is a job of its own
  // behind it, under its own token.
  mDone = true;
  // The stopped job's callback still runs, but sees mDone and leaves buttons and state alone.
  if (mRunning) mRunning->cancel();
  ui.btnConfirm->setEnabled(false);
  ui.btnCancel->setEnabled(false);
  ++mPendingJobs;
  // Posted directly, not through RunJob, so its token is not kept in mRunning and the reset cannot
  // be cancelled from there; the count is therefore kept by hand. The dialog closes however the
  // reset ends, a failure included.
  GuiJob::Post(
      mJobs, this, [this] { InputScaling::Cancel(*mDMU, mJobPrompter); },
      [this](tJobEnd) {
        --mPendingJobs;
        mClosing = true;
        QDialog::reject();
      });
}

// In the last state the hidden reference no longer matters, so Confirm stays enabled whatever its
// text.
void TCalibrationForm::edReferenzValueChange() {
  double value = 0.0;
  ui.btnConfirm->setEnabled(ReferenceValue(value) || mActualState == csCalibrationFinished);
}

// A reference already typed is replaced by the limit, not converted into the new unit.
void TCalibrationForm::ComboBoxUnitChange() {
  // The range limit in the newly chosen unit, as the state's entry shows it.
  if (mActualState == csWaitForMBA)
    ShowLimit(mDMU->SpanStartInBar());
  else if (mActualState == csWaitForMBE)
    ShowLimit(mDMU->SpanEndInBar());
}

void TCalibrationForm::SpinEditCaliCycleChange() {
  // Counts from today, not from the date shown, so repeated changes do not add up: 12 and then 6
  // gives six months from today. addMonths shortens to the month's last day where needed, so 31
  // January plus 1 gives the end of February.
  ui.DateTimePickerCaliDate->setDate(QDate::currentDate().addMonths(ui.SpinEditCaliCycle->value()));
}
