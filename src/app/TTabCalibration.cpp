#include "TTabCalibration.h"

#include <QLocale>
#include <QMainWindow>
#include <QShowEvent>
#include <QStatusBar>

#include "KeyFilter.h"
#include "calibration/CalibrationDates.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/InputOffset.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"
#include "device/tCANopenDMU.h"
#include "dialogs/GuiJob.h"
#include "dialogs/TCalibrationForm.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
}  // namespace

TTabCalibration::TTabCalibration(QWidget* parent) : QWidget(parent) {
  ui.setupUi(this);
  ui.EditBoxZeroOffset->installEventFilter(new KeyFilter(kfMinus | kfDecimal, this));
  connect(ui.RadioGroupCaliMethod_0, &QRadioButton::toggled, this,
          &TTabCalibration::RadioGroupCaliMethodClick);
  connect(ui.btnReadZeroOffset, &QPushButton::clicked, this, &TTabCalibration::btnReadZeroOffsetClick);
  connect(ui.btnWriteZeroOffset, &QPushButton::clicked, this, &TTabCalibration::btnWriteZeroOffsetClick);
  connect(ui.btnAutoZero, &QPushButton::clicked, this, &TTabCalibration::btnAutoZeroClick);
  connect(ui.EditBoxZeroOffset, &QLineEdit::textChanged, this, &TTabCalibration::EditBoxZeroOffsetChange);
  connect(ui.btnStartCalibration, &QPushButton::clicked, this, &TTabCalibration::btnCalibrationClick);
  connect(ui.btnReadCalibrationDate, &QPushButton::clicked, this,
          &TTabCalibration::btnReadCalibrationDateClick);
  connect(ui.btnWriteCalibrationDate, &QPushButton::clicked, this,
          &TTabCalibration::btnWriteCalibrationDateClick);
  ui.btnWriteZeroOffset->setEnabled(false);
  RadioGroupCaliMethodClick();
  ShowDeviceDates(QDate(), QDate(), QString());  // nothing read yet
}

void TTabCalibration::Attach(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs) {
  mDMU = &pDMU;
  mPrompter = &pPrompter;
  mJobPrompter = std::make_unique<QuietWhenCancelledPrompter>(pPrompter);
  mJobs = &pJobs;
}

void TTabCalibration::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  KeepMethodColumnWidth();
  // A window coming back from the task bar shows its pages again: only a page change counts.
  if (event->spontaneous() || !mDMU || mDMU->DMUType() == dtNoDMU) return;
  // A type without dates raises in the reading job; the window shows its message, the group stays hidden.
  tabCalibrationShow();
}

uint8_t TTabCalibration::SelectedUnit() const {
  const int unit = ui.ComboBoxUnitCalibration->currentIndex();
  return uint8_t(unit < 0 ? kUnitBar : unit);
}

// The method column is as wide as its widest group, shown or not: switching between offset and scaling
// leaves the date group where it is.
void TTabCalibration::KeepMethodColumnWidth() {
  QWidget* const column[] = {ui.RadioGroupCaliMethod, ui.GroupBoxZeroOffset, ui.GroupBoxInputScaling};
  int width = 0;
  for (QWidget* w : column) {
    w->setMinimumWidth(0);
    width = qMax(width, w->sizeHint().width());
  }
  for (QWidget* w : column) w->setMinimumWidth(width);
}

void TTabCalibration::RadioGroupCaliMethodClick() {
  KeepMethodColumnWidth();
  const bool offset = ui.RadioGroupCaliMethod_0->isChecked();
  ui.GroupBoxZeroOffset->setVisible(offset);
  ui.GroupBoxInputScaling->setVisible(!offset);
}

void TTabCalibration::btnReadZeroOffsetClick() {
  const uint8_t unit = SelectedUnit();
  struct Reading {
    bool ok = false;
    double value = 0.0;
  };
  auto r = std::make_shared<Reading>();
  GuiJob::PostForPage(
      *mJobs, *this, [this, r, unit] { r->ok = InputOffset::Read(*mDMU, *mJobPrompter, unit, r->value); },
      [this, r, unit](tJobEnd end) {
        if (end == tJobEnd::Cancelled) return;
        if (!r->ok) {
          ui.EditBoxZeroOffset->setText(QStringLiteral("- - - -"));
          return;
        }
        ui.EditBoxZeroOffset->setText(
            DeviceInfo::FixedText(r->value, mDMU->GetDisplayDigits(unit), QLocale::system()));
      });
}

void TTabCalibration::EditBoxZeroOffsetChange() {
  bool ok = false;
  QLocale::system().toDouble(ui.EditBoxZeroOffset->text(), &ok);
  ui.btnWriteZeroOffset->setEnabled(ok);
}

void TTabCalibration::btnWriteZeroOffsetClick() {
  bool ok = false;
  const QString text = ui.EditBoxZeroOffset->text();
  const double value = QLocale::system().toDouble(text, &ok);
  if (!ok) {
    mPrompter->error(CalText::Text(1447).arg(text));
    return;
  }
  const uint8_t unit = SelectedUnit();
  // Beyond the measuring span refused, beyond a tenth of it asked about.
  if (!InputOffset::Acceptable(*mDMU, *mPrompter, value, unit)) return;
  auto outcome = std::make_shared<InputOffset::tOutcome>(InputOffset::tOutcome::Failed);
  const QString shown = text + QLatin1Char(' ') + ui.ComboBoxUnitCalibration->currentText();
  GuiJob::PostForPage(
      *mJobs, *this,
      [this, value, unit, outcome] { *outcome = InputOffset::Write(*mDMU, *mJobPrompter, value, unit); },
      [this, outcome, shown](tJobEnd end) {
        if (end == tJobEnd::Completed) ReportOffsetOutcome(*outcome, T(2704).arg(shown));
      });
}

void TTabCalibration::btnAutoZeroClick() {
  auto outcome = std::make_shared<InputOffset::tOutcome>(InputOffset::tOutcome::Failed);
  GuiJob::PostForPage(
      *mJobs, *this, [this, outcome] { *outcome = InputOffset::Autozero(*mDMU, *mJobPrompter); },
      [this, outcome](tJobEnd end) {
        if (end == tJobEnd::Completed) ReportOffsetOutcome(*outcome, T(2705));
      });
}

// Failures were said by their message box; a write or autozero that went through says in the status
// bar whether the device keeps it (stored) or dropped it again with the reset (not stored).
void TTabCalibration::ReportOffsetOutcome(InputOffset::tOutcome pOutcome, const QString& pWhat) {
  auto* main = qobject_cast<QMainWindow*>(window());
  if (!main || pOutcome == InputOffset::tOutcome::Failed) return;
  main->statusBar()->showMessage(
      pOutcome == InputOffset::tOutcome::Stored ? T(2706).arg(pWhat) : T(2707).arg(pWhat), 15000);
}

void TTabCalibration::btnCalibrationClick() {
  mPrompter->information(ResourceHandler.getResourceString(154));
  TCalibrationForm dialog(*mPrompter, *mJobs, window());
  dialog.Calibration(*mDMU);
  // A finished scaling wrote new calibration dates: the left half shows what the device holds now.
  if (dialog.result() == QDialog::Accepted && ui.GroupBoxCalibrationDate->isVisibleTo(this))
    ReadCalibrationDates(false);
}

void TTabCalibration::tabCalibrationShow() {
  const tDMUType t = mDMU->DMUType();
  for (QWidget* w :
       {static_cast<QWidget*>(ui.GroupBoxCalibrationDate), static_cast<QWidget*>(ui.dtpNextCalDate),
        static_cast<QWidget*>(ui.lblNextCalDateNew), static_cast<QWidget*>(ui.lblNextCalibrationDate),
        static_cast<QWidget*>(ui.dtpNextCalibrationDateDMU)})
    w->setVisible(true);
  QDateEdit* pickers[] = {ui.dtpLastCalDate, ui.dtpNextCalDate, ui.dtpLastCalibrationDateDMU,
                          ui.dtpNextCalibrationDateDMU};
  if (IsTXAFamily(t)) {
    for (QDateEdit* p : pickers) p->setDisplayFormat(QStringLiteral("MM.yyyy"));
  } else if (IsTXBFamily(t)) {
    ui.dtpLastCalDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    ui.dtpLastCalibrationDateDMU->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    for (QWidget* w :
         {static_cast<QWidget*>(ui.dtpNextCalDate), static_cast<QWidget*>(ui.dtpNextCalibrationDateDMU),
          static_cast<QWidget*>(ui.lblNextCalDateNew), static_cast<QWidget*>(ui.lblNextCalibrationDate)})
      w->setVisible(false);
  } else if (t == dtM7X) {
    for (QDateEdit* p : pickers) p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  } else {
    ui.GroupBoxCalibrationDate->setVisible(false);
  }
  ReadCalibrationDates(false);
}

namespace {
struct Dates {
  QDate last, next;
  QString reason;  // why a date could not be read
};
}  // namespace

void TTabCalibration::ShowDeviceDates(const QDate& pLast, const QDate& pNext, const QString& pReason) {
  // A date the device did not give shows "- - - -" (the text of the picker's lowest date) and, as its tool
  // tip, why: never a date of its own.
  for (auto [picker, date] :
       {std::pair{ui.dtpLastCalibrationDateDMU, pLast}, {ui.dtpNextCalibrationDateDMU, pNext}}) {
    picker->setMinimumDate(QDate(100, 1, 1));
    picker->setSpecialValueText(T(1533));
    picker->setDate(date.isValid() ? date : picker->minimumDate());
    picker->setToolTip(date.isValid() ? QString() : pReason);
  }
}

void TTabCalibration::btnReadCalibrationDateClick() {
  ReadCalibrationDates(true);
}

void TTabCalibration::ReadCalibrationDates(bool pSay) {
  struct Outcome : Dates {
    bool ok = false;
  };
  auto d = std::make_shared<Outcome>();
  GuiJob::PostForPage(
      *mJobs, *this,
      [this, d] { d->ok = CalibrationDates::Read(*mDMU, *mJobPrompter, d->last, d->next, &d->reason); },
      [this, d, pSay](tJobEnd end) {
        if (end != tJobEnd::Completed) return;
        ShowDeviceDates(d->last, d->next, d->reason);
        // A read the user asked for says that it worked; a failure has said so in its box.
        auto* main = qobject_cast<QMainWindow*>(window());
        if (pSay && d->ok && main) main->statusBar()->showMessage(T(652), 15000);
      });
}

void TTabCalibration::btnWriteCalibrationDateClick() {
  const QDate last = ui.dtpLastCalDate->date(), next = ui.dtpNextCalDate->date();
  // The dates shown afterwards are read back from the device in the same job.
  auto d = std::make_shared<Dates>();
  GuiJob::PostForPage(
      *mJobs, *this,
      [this, d, last, next] {
        if (CalibrationDates::Write(*mDMU, *mJobPrompter, last, next))
          mJobPrompter->information(CalText::Text(CalText::DateWritten));
        CalibrationDates::Read(*mDMU, *mJobPrompter, d->last, d->next, &d->reason);
      },
      [this, d](tJobEnd end) {
        if (end != tJobEnd::Completed) return;
        ShowDeviceDates(d->last, d->next, d->reason);
      });
}
