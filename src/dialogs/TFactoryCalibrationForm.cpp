/*
 * Leads the user through a factory calibration whose current state is kept in the procedure
 * object: settings, start point, end point, start point again, result. A confirm click outside the
 * settings state posts one job; its work function runs the procedure, and its end function updates
 * the widgets and enters the next state or closes the window. Prepare has to come first, because
 * it creates the procedure that the confirm and restore handlers use unchecked. The flags
 * mCancelling, mWriting, mWriteBackFailed and mClosing, with the count of pending jobs, decide
 * whether a click, Escape or a job's end may still act. Cancelling goes through WriteBack, which
 * closes the window only when the write-back has succeeded.
 */
#include "dialogs/TFactoryCalibrationForm.h"

#include <QApplication>
#include <QLocale>
#include <array>

#include "FixedPitchFont.h"
#include "calibration/CalibrationPlausibility.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/WriteSafetyTexts.h"
#include "can/PcanDriver.h"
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

// Guidance texts of the dialog.
enum : int {
  // Takes three arguments in ShowStep: the step's number, kSteps and the instruction, in that
  // order.
  kStepOf = 836,
  kStepSettingsCycle = 837,
  // This text and the next two take the pressure to apply, with its unit, as their argument.
  kStepStart = 838,
  kStepEnd = 839,
  kStepStartAgain = 840,
  kStepResult = 841,
  // This text and the next three are captions of the confirm button. ConfirmTextId picks one, and
  // ShowHints also inserts it into kPressButton, so the instructions and the button agree.
  kStartMeasuring = 842,
  kMeasureStart = 843,
  kMeasureEnd = 844,
  kMeasureStartAgain = 845,
  kMeasuring = 846,
  kPressButton = 847,
  kRegisterColumn = 848,
  kBefore = 849,
  kAfter = 850,
  kFinishing = 851,
  kRestoring = 852,
  kWritingBack = 853,
  kStepSettings = 854,
};
// Must match the highest step number that ShowStep assigns.
constexpr int kSteps = 5;  // settings, three measuring steps, result

// Types with a calibration cycle to set. The cycle panel, the hint of the settings state and the
// wording of step 1 all depend on this one test, so a new type is added here only.
bool HasCycle(tDMUType t) {
  return t == dtTXA || t == dtTXAV1 || t == dtM7X;
}
}  // namespace

TFactoryCalibrationForm::TFactoryCalibrationForm(IPrompter& pPrompter, tJobRunner& pJobs,
                                                 const QString& pDataPath, QWidget* parent)
    : QDialog(parent), mPrompter(pPrompter), mJobPrompter(pPrompter), mJobs(pJobs), mDataPath(pDataPath) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // RegisterTable lines up its columns with spaces, which works only in a font of fixed pitch.
  const QFont fixed = FixedPitchFont();
  ui.MemoLabel->setFont(fixed);
  ui.MemoHint->setFont(fixed);
  // The combo's index is passed as the unit's index to the conversions, so the items must stay in
  // the order of kPressureUnits. Sorting the combo would send references in the wrong unit.
  for (const tPressureUnit& unit : kPressureUnits) ui.ComboBoxUnit->addItem(QString::fromUtf8(unit.name));
  InitStrings();
  ui.edReferenzValue->setVisible(false);
  ui.ComboBoxUnit->setVisible(false);
  ui.SpinEditIniIndex->setVisible(false);
  ui.LabelRestore1->setVisible(false);
  QFont bold = ui.LabelStep->font();
  bold.setBold(true);
  ui.LabelStep->setFont(bold);
  ui.PanelMeasuring->setVisible(false);
  // This callback calls the handler directly, past the button, so it has to check for itself that
  // the button is enabled.
  new TReferenceKeyFilter(ui.edReferenzValue, [this] {
    if (ui.btnConfirm->isEnabled()) btnConfirmClick();
  });
  connect(ui.btnConfirm, &QPushButton::clicked, this, &TFactoryCalibrationForm::btnConfirmClick);
  connect(ui.btnCancel, &QPushButton::clicked, this, &TFactoryCalibrationForm::btnCancelClick);
  connect(ui.ButtonRestore, &QPushButton::clicked, this, &TFactoryCalibrationForm::ButtonRestoreClick);
  connect(ui.SpinEditCaliCycle, &QSpinBox::valueChanged, this,
          &TFactoryCalibrationForm::SpinEditCaliCycleChange);
  // Checked when editing ends and not at each change, so a date that lies in the past only while
  // it is half typed raises no message.
  connect(ui.DateTimePickerCaliDate, &QDateEdit::editingFinished, this,
          &TFactoryCalibrationForm::DateTimePickerCaliDateExit);
  // The activated signal comes from a choice of the user only. The setCurrentIndex call in
  // SetComponentState therefore does not start a conversion of the old text.
  connect(ui.ComboBoxUnit, &QComboBox::activated, this, &TFactoryCalibrationForm::ComboBoxUnitChange);
  connect(ui.btnSimulation, &QPushButton::clicked, this, [this] {
    TFormSimulation simulation(this);
    simulation.exec();
  });
  ui.btnSimulation->setVisible(sim::Simulation::instance().configured());
}

TFactoryCalibrationForm::~TFactoryCalibrationForm() = default;

void TFactoryCalibrationForm::InitStrings() {
  setWindowTitle(T(100));
  ui.GroupBoxLabel->setTitle(CalText::Text(CalText::TypePlate));
  ui.GroupBoxKalibrierung->setTitle(CalText::Text(CalText::CalibrationGroup));
  ui.LabelKaliZyklus1->setText(T(501));
  ui.LabelKaliZyklus2->setText(T(502));
  ui.LabelRestore1->setText(T(504));
  ui.ButtonRestore->setText(T(503));
  ui.btnSimulation->setText(CalText::Text(CalText::Simulation));
}

// JobEnded runs before the caller's pDone, so within pDone the job no longer counts in
// JobRunning() and mRunning is empty. The token kept here is what WriteBack and reject use to stop
// the job.
void TFactoryCalibrationForm::RunJob(bool pBusy, std::function<void()> pWork,
                                     std::function<void(tJobEnd)> pDone) {
  // Qt stacks override cursors, so each one set here needs exactly one restore. The end function
  // captures the same flag to keep the two paired.
  if (pBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
  ++mPendingJobs;
  mRunning = GuiJob::Post(mJobs, this, std::move(pWork), [this, pBusy, done = std::move(pDone)](tJobEnd end) {
    JobEnded(pBusy);
    done(end);
  });
}

// The write-back does not come through here. It adjusts mPendingJobs itself and leaves mRunning to
// the job it stops.
void TFactoryCalibrationForm::JobEnded(bool pBusy) {
  // The normal cursor comes back however the job ended.
  if (pBusy) QApplication::restoreOverrideCursor();
  --mPendingJobs;
  mRunning.reset();
}

void TFactoryCalibrationForm::Prepare(tCANopenDMU& pDMU, std::function<void(bool)> pReady) {
  // Only the address is kept, so the device object has to outlive its use by the dialog and its
  // jobs.
  mDMU = &pDMU;
  mReady = false;
  mProcedure = std::make_unique<tFactoryCalibration>(pDMU, mJobPrompter, mDataPath);
  // Shared pointers, because both functions run after Prepare has returned: the job fills the
  // values and the end function reads them on the GUI thread.
  auto plate = std::make_shared<QStringList>();
  auto opened = std::make_shared<bool>(false);
  RunJob(
      false, [this, plate, opened] { *opened = mProcedure->Open(*plate); },
      [this, plate, opened, ready = std::move(pReady)](tJobEnd end) {
        // A job that was cancelled or failed counts as not ready, even if the opening itself had
        // succeeded.
        mReady = end == tJobEnd::Completed && *opened;
        if (mReady) {
          ui.MemoLabel->setPlainText(plate->join(QLatin1Char('\n')));
          SetComponentState(tFactoryCalibration::csWaitForCaliSettings);
        }
        if (ready) ready(mReady);
      });
}

void TFactoryCalibrationForm::Calibration(tCANopenDMU& pDMU) {
  // The dialog appears only from this callback, once the type plate is filled. On failure done()
  // still emits finished, so code that waits for that signal also hears of a dialog that was never
  // shown.
  Prepare(pDMU, [this](bool ready) {
    if (ready)
      open();
    else
      done(QDialog::Rejected);
  });
}

// Today plus the cycle in months. Qt shortens the day where the month is too short: 31 January
// plus 1 month gives the last day of February.
QDate TFactoryCalibrationForm::CycleDate() const {
  return QDate::currentDate().addMonths(ui.SpinEditCaliCycle->value());
}

int TFactoryCalibrationForm::ConfirmTextId(tFactoryCalibration::tComponentState pState) {
  switch (pState) {
    case tFactoryCalibration::csWaitForCaliSettings:
      return kStartMeasuring;
    case tFactoryCalibration::csWaitForMBA:
      return kMeasureStart;
    case tFactoryCalibration::csWaitForMBE:
      return kMeasureEnd;
    case tFactoryCalibration::csWaitForMBA2:
      return kMeasureStartAgain;
    case tFactoryCalibration::csCalibrationFinished:
      break;
  }
  // Reached by the finished state through its break.
  return 509;
}

void TFactoryCalibrationForm::ShowHints(tFactoryCalibration::tComponentState pState) {
  QList<int> ids;
  switch (pState) {
    case tFactoryCalibration::csWaitForCaliSettings:
      if (HasCycle(mDMU->DMUType())) ids << 505;
      break;
    // Both start-point steps give the same instructions; the button's name in the last line tells
    // them apart.
    case tFactoryCalibration::csWaitForMBA:
    case tFactoryCalibration::csWaitForMBA2:
      ids << 103 << 104 << 105 << 106;
      break;
    case tFactoryCalibration::csWaitForMBE:
      ids << 110 << 111 << 112 << 113;
      break;
    case tFactoryCalibration::csCalibrationFinished:
      ids << 507 << 508;
      break;
  }
  ui.MemoHint->clear();
  for (int id : ids) ui.MemoHint->appendPlainText(T(id));
  // The result state shows the register table in place of the line that names the button to press.
  if (pState == tFactoryCalibration::csCalibrationFinished) {
    ui.MemoHint->appendPlainText(QString());
    for (const QString& line : RegisterTable()) ui.MemoHint->appendPlainText(line);
  } else {
    ui.MemoHint->appendPlainText(T(kPressButton).arg(T(ConfirmTextId(pState))));
  }
  // Appending can leave the memo scrolled to its end; this brings the first instruction back into
  // view.
  ui.MemoHint->moveCursor(QTextCursor::Start);
}

QStringList TFactoryCalibrationForm::RegisterTable() const {
  const tFactoryCalibration& p = *mProcedure;
  // The heading is a row like the others, so its words count towards the column widths too.
  QList<std::array<QString, 3>> rows;
  rows.append({T(kRegisterColumn), T(kBefore), T(kAfter)});
  // The family decides which pair of registers is shown: KA and KB as floating-point text, ZS and
  // FS as integers.
  if (p.Family() == tRegisterFamily::Float) {
    rows.append({QStringLiteral("KA"), tCalibrationRecordFile::FloatText(p.mOld_KA),
                 tCalibrationRecordFile::FloatText(p.mNew_KA)});
    rows.append({QStringLiteral("KB"), tCalibrationRecordFile::FloatText(p.mOld_KB),
                 tCalibrationRecordFile::FloatText(p.mNew_KB)});
  } else {
    rows.append({QStringLiteral("ZS"), QString::number(p.mOld_ZS), QString::number(p.mNew_ZS)});
    rows.append({QStringLiteral("FS"), QString::number(p.mOld_FS), QString::number(p.mNew_FS)});
  }
  // Columns as wide as their widest cell (the memo's font has a fixed pitch).
  qsizetype width[3] = {0, 0, 0};
  for (const auto& row : rows)
    for (int c = 0; c < 3; ++c) width[c] = qMax(width[c], row[c].size());
  QStringList lines;
  // Names are left-aligned and values right-aligned, so that digits of equal place stand under
  // each other. With widest cells of 8, 6 and 5 characters a line has 8 + 3 + 6 + 3 + 5 = 25
  // characters.
  for (const auto& row : rows)
    lines << row[0].leftJustified(width[0] + 3) + row[1].rightJustified(width[1]) + QStringLiteral("   ") +
                 row[2].rightJustified(width[2]);
  return lines;
}

void TFactoryCalibrationForm::ShowStep() {
  const tFactoryCalibration::tComponentState state = mProcedure->State();
  // Evaluated at each call with the unit selected at that moment, which is why ComboBoxUnitChange
  // has to call ShowStep again.
  auto pressure = [this] {
    // Without a selection currentIndex() is -1, which would become 255 as uint8_t; qMax turns it
    // into the first unit.
    const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
    return DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, mProcedure->SuggestedBar()),
                                 mDMU->GetDisplayDigits(unit), QLocale::system()) +
           QLatin1Char(' ') + ui.ComboBoxUnit->itemText(unit);
  };
  QString what;
  int step = 1;
  switch (state) {
    case tFactoryCalibration::csWaitForCaliSettings:
      what = T(HasCycle(mDMU->DMUType()) ? kStepSettingsCycle : kStepSettings);
      break;
    case tFactoryCalibration::csWaitForMBA:
      step = 2;
      what = T(kStepStart).arg(pressure());
      break;
    case tFactoryCalibration::csWaitForMBE:
      step = 3;
      what = T(kStepEnd).arg(pressure());
      break;
    case tFactoryCalibration::csWaitForMBA2:
      step = 4;
      what = T(kStepStartAgain).arg(pressure());
      break;
    case tFactoryCalibration::csCalibrationFinished:
      step = 5;
      what = T(kStepResult);
      break;
  }
  // The instruction is inserted last, so a percent marker inside it could not be taken for the
  // place of one of the two numbers.
  ui.LabelStep->setText(T(kStepOf).arg(step).arg(kSteps).arg(what));
}

void TFactoryCalibrationForm::ShowRunning(const QString& pText) {
  ui.LabelMeasuring->setText(pText);
  ui.PanelMeasuring->setVisible(!pText.isEmpty());
}

// Writes the number in the system locale, the one in which btnConfirmClick and ComboBoxUnitChange
// read the field back.
void TFactoryCalibrationForm::ShowLimit(double pBar) {
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  // Noted together with the text, because after the next change of the combo the old unit could no
  // longer be found out from the widgets.
  mUnit = unit;
  ui.edReferenzValue->setText(DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, pBar),
                                                    mDMU->GetDisplayDigits(unit), QLocale::system()));
  ui.edReferenzValue->selectAll();  // a typed reference replaces the suggestion
}

void TFactoryCalibrationForm::ComboBoxUnitChange() {
  // The number in the field keeps its pressure: it is converted into the newly chosen unit.
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  bool ok = false;
  const double value = QLocale::system().toDouble(ui.edReferenzValue->text(), &ok);
  // Without a readable number, or before any limit was shown (mUnit is -1), there is no pressure
  // to keep, so the step's suggestion is put in instead.
  if (!ok || mUnit < 0) {
    ShowLimit(mProcedure->SuggestedBar());
    ShowStep();
    return;
  }
  // The way goes through bar: from the old unit in mUnit to bar, then to the new unit. With a new
  // unit of 1000 to the bar, 2.5 bar becomes 2500.
  const double bar = tCANopenDMU::ConvertUnitToBar(uint8_t(mUnit), value);
  mUnit = unit;
  ui.edReferenzValue->setText(DeviceInfo::FixedText(tCANopenDMU::ConvertBarToUnit(unit, bar),
                                                    mDMU->GetDisplayDigits(unit), QLocale::system()));
  ShowStep();
}

void TFactoryCalibrationForm::SetComponentState(tFactoryCalibration::tComponentState pState) {
  // Comes before anything is shown, because ShowStep reads the state back from the procedure.
  mProcedure->SetState(pState);
  ShowHints(pState);
  // The button says what a click does in this state.
  ui.btnConfirm->setText(T(ConfirmTextId(pState)));
  switch (pState) {
    case tFactoryCalibration::csWaitForCaliSettings: {
      ui.btnCancel->setText(T(102));
      ui.edReferenzValue->setVisible(false);
      ui.ComboBoxUnit->setVisible(false);
      const bool cycle = HasCycle(mDMU->DMUType());
      ui.PanelCaliCycle->setVisible(cycle);
      ui.SpinEditCaliCycle->setEnabled(cycle);
      ui.DateTimePickerCaliDate->setEnabled(cycle);
      // Set even while the panel is hidden, since the finishing job passes this date to Finish for
      // every device type.
      ui.DateTimePickerCaliDate->setDate(CycleDate());
      ui.ButtonRestore->setEnabled(true);
      break;
    }
    case tFactoryCalibration::csWaitForMBA:
      // Restoring stays off during the measuring steps and comes back in the finished state.
      ui.ButtonRestore->setEnabled(false);
      ui.SpinEditCaliCycle->setEnabled(false);
      ui.DateTimePickerCaliDate->setEnabled(false);
      // The unit has to be selected before ShowLimit, which converts into the selected one. A
      // device whose physical unit is not a pressure starts in bar. The later steps leave the
      // combo alone, so a unit chosen by the user stays.
      ui.ComboBoxUnit->setCurrentIndex(mDMU->PhysicalUnitIsPressure() ? mDMU->PhysicalUnitIndex() : kUnitBar);
      ShowLimit(mDMU->SpanStartInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case tFactoryCalibration::csWaitForMBE:
      ShowLimit(mDMU->SpanEndInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case tFactoryCalibration::csWaitForMBA2:
      ShowLimit(mDMU->SpanStartInBar());
      ui.edReferenzValue->setVisible(true);
      ui.ComboBoxUnit->setVisible(true);
      break;
    case tFactoryCalibration::csCalibrationFinished:
      ui.edReferenzValue->setVisible(false);
      ui.ComboBoxUnit->setVisible(false);
      // Close keeps the run; discarding it stays possible through Escape or the close box, which ask.
      ui.btnCancel->setVisible(false);
      ui.ButtonRestore->setEnabled(true);
      break;
  }
  ShowStep();
  // The keyboard goes where the user works next: the reference field, or the button.
  if (ui.edReferenzValue->isVisibleTo(this)) {
    // The test uses isVisibleTo(this), which judges the field as if the dialog were on screen, so
    // the choice is the same before the dialog is opened.
    ui.edReferenzValue->setFocus();
    ui.edReferenzValue->selectAll();
  } else {
    ui.btnConfirm->setFocus();
  }
}

// The button has four meanings, tested in this order: repeat a failed write-back, leave the
// settings, finish the run, or send a measuring step. The failed write-back comes first because
// the procedure's state alone does not reveal it.
void TFactoryCalibrationForm::btnConfirmClick() {
  if (mCancelling || JobRunning()) return;
  if (mWriteBackFailed) {  // "Write back again"
    WriteBack();
    return;
  }
  const tFactoryCalibration::tComponentState state = mProcedure->State();
  if (state == tFactoryCalibration::csWaitForCaliSettings) {
    // A refused lock leaves the dialog in the settings state, where the click can be repeated.
    if (!LockNode()) return;
    SetComponentState(tFactoryCalibration::csWaitForMBA);
    return;
  }
  if (state == tFactoryCalibration::csCalibrationFinished) {
    // Read here and captured by value, because widgets may be used on the GUI thread only.
    const QDate next = ui.DateTimePickerCaliDate->date();
    ui.btnConfirm->setEnabled(false);
    ui.ButtonRestore->setEnabled(false);
    // Closes an open list of runs together with mListing; otherwise the next restore click would
    // restore at once instead of listing first.
    ui.SpinEditIniIndex->setVisible(false);
    ui.LabelRestore1->setVisible(false);
    mListing = false;
    SetWriting(true);
    ShowRunning(T(kFinishing));
    RunJob(
        false, [this, next] { mProcedure->Finish(next); },
        [this](tJobEnd end) {
          ShowRunning({});
          SetWriting(false);
          if (mCancelling) return;  // the write-back follows and closes the dialog
          ui.btnConfirm->setEnabled(true);
          ui.ButtonRestore->setEnabled(true);
          // A finishing that did not complete leaves the result on screen with the buttons enabled
          // again, so it can be repeated.
          if (end != tJobEnd::Completed) return;
          // Set before accept() so that a later cancel or Escape finds the dialog closed and
          // starts no write-back.
          mClosing = true;
          accept();
        });
    return;
  }
  // A measuring step.
  bool ok = false;
  const QString text = ui.edReferenzValue->text();
  // Read in the system locale: where the decimal sign is a comma, "2,5" is two and a half.
  const double value = QLocale::system().toDouble(text, &ok);
  if (!ok) {
    mPrompter.error(CalText::Text(CalText::ReferenceNotNumber));
    return;
  }
  const uint8_t unit = uint8_t(qMax(0, ui.ComboBoxUnit->currentIndex()));
  // Asked on the GUI thread before the job is posted. If it returns false nothing is sent, the
  // step stays the same and the number is selected for retyping.
  if (!CalibrationPlausibility::ConfirmReference(*mDMU, mPrompter, value, unit, mProcedure->SuggestedBar())) {
    ui.edReferenzValue->setFocus();
    ui.edReferenzValue->selectAll();
    return;
  }
  // The procedure takes its reference in bar, whatever unit is selected.
  const double bar = tCANopenDMU::ConvertUnitToBar(unit, value);
  ui.MemoHint->clear();
  ui.btnConfirm->setEnabled(false);
  ShowRunning(T(kMeasuring));
  // The whole step is one job: measure, register writes, waits, computation and the new register.
  auto completed = std::make_shared<bool>(false);
  RunJob(
      true,
      [this, bar, completed] {
        *completed = mProcedure->Confirm(bar);
        // A wait cut short by a cancel lets the step look complete: a cancelled step never counts.
        if (tCancelToken::CurrentCancelled()) *completed = false;
      },
      [this, state, completed](tJobEnd end) {
        ShowRunning({});
        if (mCancelling) return;  // the write-back follows and closes the dialog
        ui.btnConfirm->setEnabled(true);
        if (end != tJobEnd::Completed || !*completed) {
          ShowHints(state);  // the step can be repeated: its instructions come back
          return;
        }
        // The dialog takes over the state the procedure holds after Confirm, so the order of the
        // measuring steps is decided there and not here.
        SetComponentState(mProcedure->State());
        QApplication::beep();
      });
}

bool TFactoryCalibrationForm::LockNode() {
  // The first step or a restore may have taken the lock already; it is kept, and later calls
  // succeed without asking again.
  if (mLock.Held()) return true;
  QString reason;
  // The lock is taken for the data path, the CAN channel and the node number together. On a
  // refusal, reason holds the text to show.
  if (mLock.TakeOrSay(mDataPath, PcanDriver::process().channel(), mDMU->mNodeID, reason)) return true;
  mPrompter.error(reason);
  return false;
}

// Disabling the button alone would not do: Escape and the close box arrive in reject(), which
// looks at the flag.
void TFactoryCalibrationForm::SetWriting(bool pWriting) {
  mWriting = pWriting;
  ui.btnCancel->setEnabled(!pWriting);
}

void TFactoryCalibrationForm::btnCancelClick() {
  if (mCancelling || mWriting || mClosing) return;
  if (mWriteBackFailed) {
    // "Close anyway": once more what is in the device and what to restore, then the window closes.
    if (mPrompter.message(
            IPrompter::Kind::Warning,
            mProcedure->WriteBackWarning() + QLatin1Char('\n') + CalText::Text(CalText::CloseAnywayConfirm),
            IPrompter::Ok | IPrompter::Cancel) != IPrompter::Ok)
      return;
    // Our own reject() returns at once when mClosing is set, so the base class is called directly
    // to close the window.
    mClosing = true;
    QDialog::reject();
    return;
  }
  // A finished run is kept unless the question is answered No (Yes, Cancel and Escape keep it).
  if (mProcedure && mProcedure->State() == tFactoryCalibration::csCalibrationFinished && !JobRunning() &&
      mPrompter.message(IPrompter::Kind::Warning, CalText::Text(CalText::KeepSucceeded),
                        IPrompter::Yes | IPrompter::No | IPrompter::Cancel) != IPrompter::No)
    return;
  // Reached without a question from the settings and from a measuring step, and after No for a
  // finished run.
  WriteBack();
}

void TFactoryCalibrationForm::WriteBack() {
  // A running step stops first (it sends nothing more); the write-back is a job of its own behind it,
  // under its own token, so the step's cancel does not stop it.
  mCancelling = true;
  // Empty when no job is running, as in a state that waits for the user.
  if (mRunning) mRunning->cancel();
  ui.btnConfirm->setEnabled(false);
  ui.btnCancel->setEnabled(false);
  ui.ButtonRestore->setEnabled(false);
  ShowRunning(T(kWritingBack));
  auto written = std::make_shared<bool>(false);
  // Posted without RunJob, which would put this job's token into mRunning, where a cancel could
  // reach it. The count therefore has to be raised here and lowered in the end function by hand.
  ++mPendingJobs;
  GuiJob::Post(
      mJobs, this,
      [this, written] {
        *written = mProcedure->Cancel() != tFactoryCalibration::tCancelResult::WriteBackFailed;
      },
      [this, written](tJobEnd end) {
        ShowRunning({});
        --mPendingJobs;
        // Cleared before the outcome is looked at: while it is set both button handlers return at
        // once, and after a failure they are needed again.
        mCancelling = false;
        // A job that did not complete is treated as a failed write-back, since the registers may
        // not hold their old values.
        if (end == tJobEnd::Completed && *written) {
          mClosing = true;
          QDialog::reject();
          return;
        }
        // The write-back failed: "Close anyway" (with what is in the device and what to restore, kept in
        // the record file for a later restore) or "Write back again", never a window that cannot be left.
        mWriteBackFailed = true;
        ui.MemoHint->setPlainText(mProcedure->WriteBackWarning());
        ui.edReferenzValue->setVisible(false);
        ui.ComboBoxUnit->setVisible(false);
        // Both handlers test mWriteBackFailed before the procedure's state, and that gives the two
        // buttons their new meanings.
        ui.btnConfirm->setText(CalText::Text(CalText::WriteBackAgain));
        ui.btnConfirm->setEnabled(true);
        ui.btnCancel->setText(CalText::Text(CalText::CloseAnyway));
        // The finished state had hidden this button, so enabling it would not be enough.
        ui.btnCancel->setVisible(true);
        ui.btnCancel->setEnabled(true);
      });
}

void TFactoryCalibrationForm::reject() {
  if (mClosing) return;  // closed already (finished, restored or written back): nothing more to cancel
  // Before Prepare there is no procedure and nothing to write back, so the window simply closes.
  if (!mProcedure) {
    QDialog::reject();
    return;
  }
  if (!mReady) {
    // The type plate is still being read: stop that, then close.
    if (mRunning) mRunning->cancel();
    // The window is not closed here. The job's end reports through pReady, and Calibration then
    // finishes the dialog if it is not ready.
    return;
  }
  if (mWriting) return;  // Finish or Restore writes registers: Escape waits as the Cancel button does
  btnCancelClick();
}

// Works in two clicks: the first lists the recorded runs and sets mListing, the second restores
// the run whose number is in the spin box.
void TFactoryCalibrationForm::ButtonRestoreClick() {
  if (mCancelling || JobRunning()) return;
  if (!mListing) {
    // In the finished state Close stays: the list is only a look at the record.
    const bool finished = mProcedure->State() == tFactoryCalibration::csCalibrationFinished;
    // In the settings state the confirm button is off while the list is shown, so measuring cannot
    // start from it.
    ui.btnConfirm->setEnabled(finished);
    const int n = mProcedure->RecordCount();
    if (n == 0) {
      mPrompter.information(CalText::Text(CalText::NoRecords));
      ui.btnConfirm->setEnabled(true);
      return;
    }
    const QList<int> runs = mProcedure->RecordRuns();
    ui.MemoHint->clear();
    ui.LabelStep->setText(T(503) + QLatin1Char(':'));  // the list of runs, not a step
    ui.MemoHint->appendPlainText(CalText::Text(CalText::RecordsHeader));
    ui.MemoHint->appendPlainText(QString());
    for (int run : runs)
      ui.MemoHint->appendPlainText(QStringLiteral("%1 : %2").arg(run).arg(mProcedure->RecordSummary(run)));
    ui.MemoHint->appendPlainText(QString());
    ui.MemoHint->appendPlainText(CalText::Text(n == 1 ? CalText::PressRestoreAgain : CalText::ChooseBackup));
    // With a single record there is nothing to choose: the field shows its number but cannot be
    // changed.
    ui.SpinEditIniIndex->setEnabled(n > 1);
    ui.MemoHint->appendPlainText(CalText::Text(CalText::RestoreExplained));
    // Takes the ends of the range from the first and last entries, so it relies on ascending run
    // numbers. For runs 3, 4 and 5 the field accepts 3 to 5 and starts at 5.
    ui.SpinEditIniIndex->setRange(runs.first(), runs.last());
    ui.SpinEditIniIndex->setValue(runs.last());
    ui.SpinEditIniIndex->setVisible(true);
    ui.LabelRestore1->setVisible(true);
    mListing = true;
    return;
  }
  // Comes before the list is closed, so after a refusal the list and the chosen run remain and the
  // click can be repeated.
  if (!LockNode()) return;
  ui.SpinEditIniIndex->setVisible(false);
  ui.LabelRestore1->setVisible(false);
  mListing = false;
  // Hiding the spin box does not change its value. It is read on the GUI thread and handed to the
  // job as a copy.
  const int section = ui.SpinEditIniIndex->value();
  ui.ButtonRestore->setEnabled(false);
  ui.btnConfirm->setEnabled(false);
  SetWriting(true);
  ShowRunning(T(kRestoring));
  auto restored = std::make_shared<bool>(false);
  RunJob(
      true, [this, section, restored] { *restored = mProcedure->Restore(section); },
      [this, restored](tJobEnd end) {
        ShowRunning({});
        SetWriting(false);
        if (mCancelling) return;  // the write-back follows and closes the dialog
        ui.btnConfirm->setEnabled(true);
        ui.ButtonRestore->setEnabled(true);
        // After a failure the instructions of the current state replace the list, and the next
        // restore click lists the runs afresh.
        if (end != tJobEnd::Completed || !*restored) {
          ShowHints(mProcedure->State());
          ShowStep();
          return;
        }
        mClosing = true;
        accept();
      });
}

void TFactoryCalibrationForm::SpinEditCaliCycleChange() {
  // A new cycle replaces a date that was picked by hand, so the later of the two edits counts.
  ui.DateTimePickerCaliDate->setDate(CycleDate());
}

void TFactoryCalibrationForm::DateTimePickerCaliDateExit() {
  // Today is still accepted. An earlier date is reported and replaced by the date that follows
  // from the cycle.
  if (ui.DateTimePickerCaliDate->date() >= QDate::currentDate()) return;
  mPrompter.error(CalText::Text(CalText::PastDate));
  ui.DateTimePickerCaliDate->setDate(CycleDate());
}
