/*
 * Shows how a configuration file differs from the connected device and writes the differences on
 * request. Compare runs the loader's Prepare as a job and then fills the grid; the write button
 * starts a second job with Apply and fills the grid again with the results. Both jobs work on the
 * same mLoader, so its rows are read only in the completion steps, and the controls are locked
 * while a job is busy. After a write has been started, the dialog allows neither another
 * comparison nor another write.
 */
#include "TConfigFileDialog.h"

#include <QHeaderView>
#include <memory>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "jobs/tJobRunner.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

using tState = TransmitterConfigLoader::tState;

}  // namespace

TConfigFileDialog::TConfigFileDialog(const DcfDocument& pDocument, tCANopenDMU& pDMU, IPrompter& pPrompter,
                                     tJobRunner& pJobs, QWidget* pParent)
    : QDialog(pParent), mDocument(pDocument), mPrompter(pPrompter), mJobs(pJobs), mLoader(pDMU, pPrompter) {
  ui.setupUi(this);
  setWindowTitle(T(2259));
  ui.StringGridConfig->setHorizontalHeaderLabels({T(2260), T(2261), T(2262), T(2263), T(2264)});
  ui.StringGridConfig->horizontalHeader()->setStretchLastSection(true);
  ui.StringGridConfig->verticalHeader()->setVisible(false);
  ui.cbWithAdjustment->setText(T(2265));
  ui.btnWrite->setText(T(2266));
  ui.btnClose->setText(T(2267));
  ui.btnWrite->setEnabled(false);
  connect(ui.btnWrite, &QPushButton::clicked, this, &TConfigFileDialog::btnWriteClick);
  connect(ui.btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.cbWithAdjustment, &QCheckBox::toggled, this, [this] {
    if (!mApplied) Compare();
  });
  connect(&mJobs, &tJobRunner::busyChanged, this, [this](bool busy) {
    // mApplied keeps the check box disabled after the write job has ended, since a new comparison
    // would replace the results on show.
    ui.cbWithAdjustment->setEnabled(!busy && !mApplied);
    ui.btnClose->setEnabled(!busy);
  });
}

TransmitterConfigLoader::tOptions TConfigFileDialog::Options() const {
  TransmitterConfigLoader::tOptions o;
  o.withAdjustment = ui.cbWithAdjustment->isChecked();
  return o;
}

void TConfigFileDialog::reject() {
  // Escape and the window's close box also end up here, so the dialog cannot close while a job is
  // using its loader.
  if (mJobs.busy()) return;
  QDialog::reject();
}

QColor TConfigFileDialog::StateColor(tState pState) {
  switch (pState) {
    case tState::Verified:
      return QColor(0xC8, 0xF0, 0xC8);
    case tState::Failed:
    case tState::NotWritten:
      return QColor(0xF8, 0xC0, 0xC0);
    default:
      return QColor();
  }
}

void TConfigFileDialog::Compare() {
  ui.btnWrite->setEnabled(false);
  // Shared by both lambdas, because Compare returns before they run and a local variable would be
  // gone by then.
  auto prepared = std::make_shared<bool>(false);
  // The check box is read here, before the job is posted, because widgets may only be accessed on
  // the GUI thread.
  const auto options = Options();
  mJobs.post(
      this,
      [this, prepared, options] {
        *prepared = mLoader.Prepare(mDocument, options);
        if (!*prepared) mPrompter.error(mLoader.Refusal());
      },
      [this, prepared] {
        if (!*prepared) {
          // Calls the base class directly, so that the busy check in this class's reject() cannot
          // hold the dialog open.
          QDialog::reject();  // the refusal was shown; the job has ended
          return;
        }
        Fill();
        ui.btnWrite->setEnabled(mLoader.Differences() > 0);
        ui.lbState->setText(mLoader.Differences() > 0 ? QString() : T(2251));
      });
}

void TConfigFileDialog::btnWriteClick() {
  if (mJobs.busy() || mApplied) return;
  ui.btnWrite->setEnabled(false);
  // Set before the job is posted and never reset, so each dialog writes at most once, even if some
  // rows fail.
  mApplied = true;
  mJobs.post(
      this, [this] { mLoader.Apply(); },
      [this] {
        Fill();
        int good = 0, total = 0;
        // Only rows marked for writing count: with five such rows, four of them verified, the text
        // receives 4 and 5.
        for (const auto& r : mLoader.Rows())
          if (r.write) {
            ++total;
            if (r.state == tState::Verified) ++good;
          }
        ui.lbState->setText(T(2249).arg(good).arg(total));
      });
}

void TConfigFileDialog::Fill() {
  const auto& rows = mLoader.Rows();
  QTableWidget& grid = *ui.StringGridConfig;
  grid.setRowCount(int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // Index 0 marks a row without an object, whose first cell stays empty. Otherwise index 0x1a0b
    // with subindex 2 reads "1A0B/02".
    const QString object = r.index == 0 ? QString()
                                        : QStringLiteral("%1/%2")
                                              .arg(r.index, 4, 16, QLatin1Char('0'))
                                              .arg(r.subindex, 2, 16, QLatin1Char('0'))
                                              .toUpper();
    QString write = r.write ? T(2268) : T(2270);
    // The text starts as the plan, write or not, and is replaced once the row has an outcome. A
    // verified row that was not to be written keeps its plan text.
    if (r.state == tState::Skipped) write = T(2243);
    if (r.state == tState::Failed) write = T(2245).arg(r.reason);
    if (r.state == tState::NotWritten) write = T(2246);
    if (r.state == tState::Verified && r.write) write = T(2244);
    const QStringList cells = {object, r.name, r.deviceValue, r.fileValue, write};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // A verified row that was not written is coloured as Same, for which StateColor returns an
      // invalid colour, so green marks only values that were written.
      const QColor color = StateColor(r.write || r.state != tState::Verified ? r.state : tState::Same);
      if (color.isValid()) item->setBackground(color);
      // The grid takes ownership of the item and deletes the one it replaces, so Fill can run
      // repeatedly.
      grid.setItem(i, c, item);
    }
  }
  grid.resizeColumnsToContents();
}
