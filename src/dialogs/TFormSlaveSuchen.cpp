/*
 * Runs a node search as a background job and returns the node the user picks. SearchDevice lends
 * the device object and blocks in exec; the start button reads the range and posts the scan, whose
 * rows and progress are queued back to the dialog. mScan is set while a scan runs, and mState
 * steers the buttons. Closing goes through Finish or closeEvent: with a scan running they cancel
 * it and leave the result in mPendingClose, and the job's finish handler then closes the dialog.
 */
#include "dialogs/TFormSlaveSuchen.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include "TMainSettings.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tCancelToken.h"
#include "device/BusScanner.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"

namespace {
QString T(int id) {
  return ResourceHandler.getResourceString(id);
}
constexpr int kColumnWidths[5] = {56, 72, 140, 70, 60};
}  // namespace

TFormSlaveSuchen::TFormSlaveSuchen(IPrompter& prompter, tJobRunner& jobs, QWidget* parent)
    : QDialog(parent), mPrompter(prompter), mJobs(jobs) {
  ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui.SpeedButtonStartSearch->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  ui.SpeedButtonConnect->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  ui.SpeedButtonExit->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  ui.StringGrid->verticalHeader()->setVisible(false);
  ui.StringGrid->verticalHeader()->setDefaultSectionSize(18);
  ui.StringGrid->horizontalHeader()->setSectionsMovable(true);
  ui.StringGrid->horizontalHeader()->setStretchLastSection(true);
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  PopupMenuKopieren = PopupMenu->addAction(QString());
  PopupMenuKopieren->setObjectName(QStringLiteral("PopupMenuKopieren"));
  // Adding the action to the dialog as well makes the copy shortcut work while the dialog or one
  // of its children has focus, without opening the menu.
  addAction(PopupMenuKopieren);
  PopupMenuKopieren->setShortcut(QKeySequence::Copy);
  PopupMenuKopieren->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  connect(ui.SpeedButtonStartSearch, &QToolButton::clicked, this,
          &TFormSlaveSuchen::SpeedButtonStartSearchClick);
  connect(ui.SpeedButtonConnect, &QToolButton::clicked, this, &TFormSlaveSuchen::SpeedButtonConnectClick);
  connect(ui.SpeedButtonExit, &QToolButton::clicked, this, &TFormSlaveSuchen::SpeedButtonExitClick);
  connect(ui.StringGrid, &QTableWidget::cellDoubleClicked, this, &TFormSlaveSuchen::StringGridDblClick);
  connect(ui.StringGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu->popup(ui.StringGrid->viewport()->mapToGlobal(pos)); });
  connect(PopupMenuKopieren, &QAction::triggered, this, &TFormSlaveSuchen::PopupMenuKopierenClick);
  resize(440, 320);
  // Sets the texts and column widths, then moves on to csIdle by itself.
  SetState(csOrigin);
}

// Returns 0 unless a node was picked: mChosen is cleared first, and only SpeedButtonConnectClick
// sets it to a node.
uint8_t TFormSlaveSuchen::SearchDevice(tCANopenDMU& pDMU) {
  // The device object belongs to the jobs: only the scan job touches it.
  mDMU = &pDMU;
  mChosen = 0;
  exec();
  return mChosen;
}

// A cell that was never filled, or a row of -1 when nothing is selected, has no item and reads as
// empty text.
QString TFormSlaveSuchen::Cell(int row, int column) const {
  const QTableWidgetItem* item = ui.StringGrid->item(row, column);
  return item ? item->text() : QString();
}

// value() gives empty text past the end of the list, so a short row still fills all five columns.
void TFormSlaveSuchen::SetRow(int row, const QStringList& cells) {
  for (int c = 0; c < 5; ++c) ui.StringGrid->setItem(row, c, new QTableWidgetItem(cells.value(c)));
}

void TFormSlaveSuchen::SetState(TComponentState s) {
  mState = s;
  switch (s) {
    case csOrigin: {
      ui.SpeedButtonConnect->setEnabled(false);
      setWindowTitle(T(250));
      QStringList headers;
      for (int id = 251; id <= 255; ++id) headers << T(id);
      ui.StringGrid->setHorizontalHeaderLabels(headers);
      ui.SpeedButtonStartSearch->setText(T(256));
      ui.SpeedButtonExit->setText(T(257));
      ui.SpeedButtonConnect->setText(T(260));
      PopupMenuKopieren->setText(T(261));
      for (int c = 0; c < 5; ++c) ui.StringGrid->setColumnWidth(c, kColumnWidths[c]);
      // The nested call leaves mState at csIdle, so csOrigin lasts only during the setup.
      SetState(csIdle);
      break;
    }
    case csSearch:
      // Removes the cells but keeps rows and headers; this is why other methods look for a node ID
      // instead of relying on rowCount.
      ui.StringGrid->clearContents();
      ui.LabelCopied->clear();
      ui.SpeedButtonStartSearch->setEnabled(false);
      break;
    case csCancel:
      // Only marks the state: the scan is still running, and its finish handler brings the dialog
      // back to csIdle.
      break;
    case csIdle:
      // Rows fill from the top, so an empty first cell means that nothing was found.
      ui.SpeedButtonConnect->setEnabled(!Cell(0, 0).isEmpty());
      ui.SpeedButtonStartSearch->setText(T(256));
      ui.SpeedButtonStartSearch->setEnabled(true);
      break;
    case csClose:
      Finish(true);
      break;
  }
}

void TFormSlaveSuchen::SpeedButtonStartSearchClick() {
  // No device object has been lent before SearchDevice, so there is nothing to scan with.
  if (!mDMU) return;
  SetState(csSearch);
  int first = 1, last = 127, timeout = 100;
  {
    TMainSettings ini;
    bool ok = ini.Readable();
    if (ok) {
      first = ini.ReadInteger(TMainSettings::kGlobal, QStringLiteral("StartSearch"), 1);
      last = ini.ReadInteger(TMainSettings::kGlobal, QStringLiteral("EndSearch"), 127);
      timeout = ini.ReadInteger(TMainSettings::kGlobal, QStringLiteral("TimeoutSearch"), 100);
      // A reversed range such as 50 to 20 is refused, and the defaults replace all three values. A
      // start below 1 or an end above 127 passes here and is clamped below.
      ok = first <= 127 && last >= first && timeout >= 0 && timeout <= 65535;
    }
    if (!ok) {
      mPrompter.error(T(128));
      first = 1;
      last = 127;
      timeout = 100;
    }
  }
  // Node IDs exist from 1 to 127 only.
  first = qBound(1, first, 127);
  // The clamped first is the lower bound, so the range holds at least one node: 0 to 200 becomes 1
  // to 127, and 0 to 0 becomes node 1 alone. Both ends then fit the uint8_t casts in the job.
  last = qBound(first, last, 127);
  ui.ProgressBar->setRange(first, last);
  ui.ProgressBar->setValue(first);

  // Progress and rows come back from the worker as queued calls; the dialog outlives the scan.
  auto row = std::make_shared<int>(0);
  const QLocale locale = QLocale::system();
  // The first function does the scan on the worker and must not touch widgets directly; the second
  // finishes up in the dialog. The returned token marks the scan as running and lets it be
  // cancelled.
  mScan = mJobs.post(
      this,
      [this, first, last, timeout, locale, row] {
        BusScanner scanner(*mDMU, mScanPrompter);
        scanner.setRange(static_cast<uint8_t>(first), static_cast<uint8_t>(last));
        scanner.setTimeout(static_cast<uint16_t>(timeout));
        scanner.setLocale(locale);
        scanner.onProgress = [this](uint8_t node, uint8_t highest) {
          QMetaObject::invokeMethod(this, [this, node, highest] {
            ui.ProgressBar->setValue(node);
            ui.SpeedButtonStartSearch->setText(QStringLiteral("%1 %2/%3").arg(T(259)).arg(node).arg(highest));
          });
        };
        scanner.onRow = [this, row](const BusScanner::Row& r) {
          const QStringList cells = r.cells();
          // The row number is taken when the queued call runs, so the worker does not touch the
          // counter. The cells are copied beforehand because the call runs after the callback has
          // returned.
          QMetaObject::invokeMethod(this, [this, row, cells] { SetRow((*row)++, cells); });
        };
        try {
          scanner.Scan();
        } catch (...) {
          // A failed scan must not leave the device object at a node either; rethrowing passes the
          // error on to the job runner.
          mDMU->Forget();
          throw;
        }
        // The scan's connects left the device object at the last node it identified: no node is
        // connected after a search until the window connects the one chosen.
        mDMU->Forget();
      },
      [this, first, last, row] {
        // Read before reset, because the token is the only record that the scan was cancelled.
        const bool stopped = mScan && mScan->cancelled();
        mScan.reset();
        ShowResult(*row, first, last, stopped);
        ui.SpeedButtonExit->setEnabled(true);
        ui.ProgressBar->setValue(first);
        SetState(csIdle);
        // -1 means that no one asked to close. The test includes 0 because QDialog::Rejected is 0.
        if (mPendingClose >= 0) done(mPendingClose);
      });
}

void TFormSlaveSuchen::ShowResult(int pFound, int pFirst, int pLast, bool pStopped) {
  QString text;
  // A stopped scan comes first, even with no device found, since "none found" would claim the
  // whole range was searched. That message names the range and the bit rate, or "?" if none was
  // set.
  if (pStopped)
    text = T(513).arg(pFound);
  else if (pFound == 0)
    text = T(512).arg(pFirst).arg(pLast).arg(mBitrate.isEmpty() ? QStringLiteral("?") : mBitrate);
  else
    text = pFound == 1 ? T(510) : T(511).arg(pFound);
  ui.LabelCopied->setText(text);
  ui.LabelCopied->setToolTip(text);
}

QString TFormSlaveSuchen::ResultText() const {
  // The label also takes the messages of the copy command, so after a copy this returns that
  // message.
  return ui.LabelCopied->text();
}

void TFormSlaveSuchen::Finish(bool accepted) {
  const int result = accepted ? QDialog::Accepted : QDialog::Rejected;
  // Closing now would hide the dialog while the job still uses its members. The result is stored
  // instead, and the finish handler calls done with it.
  if (mScan) {
    mScan->cancel();
    mPendingClose = result;
    return;
  }
  done(result);
}

void TFormSlaveSuchen::SpeedButtonConnectClick() {
  const QString node = Cell(ui.StringGrid->currentRow(), 0);
  if (node.isEmpty()) {
    // With devices listed the user only has to pick one; "none found" is for an empty list.
    mPrompter.information(Cell(0, 0).isEmpty() ? T(258) : T(2200));
    return;
  }
  mChosen = static_cast<uint8_t>(node.toUInt());
  SetState(csClose);
}

void TFormSlaveSuchen::SpeedButtonExitClick() {
  // During a search the first click only stops the scan and the dialog stays open. A second click
  // before it has stopped finds csCancel, goes on to csClose and so closes the dialog once the
  // scan ends.
  if (mState == csSearch) {
    SetState(csCancel);
    if (mScan) mScan->cancel();
    return;
  }
  mChosen = 0;
  SetState(csClose);
}

void TFormSlaveSuchen::StringGridDblClick() {
  // The order matters: the exit step stops a running scan or closes, and may set mChosen to 0; the
  // connect step then stores the node. exec returns only after this handler, so SearchDevice sees
  // the final value.
  SpeedButtonExitClick();
  SpeedButtonConnectClick();
}

// Every column ends with a tab, the last one too, and lines are joined by CR LF with none at the
// end. Columns keep their logical order even if the user has moved them on screen.
QString TFormSlaveSuchen::CopyText() const {
  QStringList lines;
  QString header;
  for (int c = 0; c < 5; ++c) {
    const QTableWidgetItem* h = ui.StringGrid->horizontalHeaderItem(c);
    header += (h ? h->text() : QString()) + QLatin1Char('\t');
  }
  lines << header;
  for (int r = 0; r < ui.StringGrid->rowCount(); ++r) {
    if (Cell(r, 0).isEmpty()) continue;
    QString line;
    for (int c = 0; c < 5; ++c) line += Cell(r, c) + QLatin1Char('\t');
    lines << line;
  }
  return lines.join(QStringLiteral("\r\n"));
}

int TFormSlaveSuchen::DeviceCount() const {
  int count = 0;
  for (int r = 0; r < ui.StringGrid->rowCount(); ++r)
    if (!Cell(r, 0).isEmpty()) ++count;
  return count;
}

void TFormSlaveSuchen::PopupMenuKopierenClick() {
  const int devices = DeviceCount();
  if (devices == 0) {
    ui.LabelCopied->setText(T(2606));
    return;
  }
  const QString text = CopyText();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  // A platform without a clipboard (or one that another program holds) keeps nothing.
  if (clipboard->text() != text) {
    ui.LabelCopied->setText(T(2607));
    return;
  }
  // One device has its own text without a number, as in ShowResult.
  ui.LabelCopied->setText(devices == 1 ? T(2605) : T(2604).arg(devices));
}

void TFormSlaveSuchen::closeEvent(QCloseEvent* event) {
  // The close box returns no node; a running scan is cancelled and the dialog closes when it stopped.
  mChosen = 0;
  if (mScan) {
    // Ignoring the event keeps the dialog open until the scan's finish handler closes it with the
    // stored result.
    event->ignore();
    Finish(false);
    return;
  }
  event->accept();
}

void TFormSlaveSuchen::reject() {
  // Drops a node picked while the scan was still stopping, so that Escape returns 0.
  mChosen = 0;
  Finish(false);
}
