#include "DevODScanPage.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QScrollBar>
#include <QTimer>

#include "can/BitTiming.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/EdsWriter.h"
#include "device/ODScanText.h"
#include "device/tCANopenDMU.h"
#include "ui_DevODScanPage.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

}  // namespace

DevODScanPage::DevODScanPage(tCANopenDMU& pDMU, IPrompter& pPrompter, QWidget* parent)
    : QWidget(parent), mUi(std::make_unique<Ui::DevODScanPage>()), mDMU(pDMU), mPrompter(pPrompter) {
  mUi->setupUi(this);
  mUi->MemoODScan->setTabStopDistance(
      QFontMetricsF(mUi->MemoODScan->font()).horizontalAdvance(QLatin1Char('0')) * 10);
  connect(mUi->btnODScanStart, &QToolButton::clicked, this, [this] { btnODScanStartClick(); });
  connect(mUi->btnODScanStop, &QToolButton::clicked, this, [this] { btnODScanStopClick(); });
  connect(mUi->btnSaveODScan, &QToolButton::clicked, this, [this] { btnSaveODScanClick(); });
  InitStrings();
}

DevODScanPage::~DevODScanPage() = default;

void DevODScanPage::InitStrings() {
  mUi->btnODScanStop->setText(T(1681));
}

void DevODScanPage::showEvent(QShowEvent* event) {
  InitStrings();
  QWidget::showEvent(event);
}

QList<QCheckBox*> DevODScanPage::RangeBoxes() const {
  return {mUi->cbOD1xxx, mUi->cbOD2xxx, mUi->cbOD6xxx, mUi->cbOD7xxx, mUi->cbODAxxx, mUi->cbODBxxx};
}

void DevODScanPage::SetScanning(bool pScanning) {
  mScanning = pScanning;
  mUi->btnODScanStart->setEnabled(!pScanning);
  mUi->btnSaveODScan->setEnabled(!pScanning);
  mUi->btnODScanStop->setEnabled(pScanning);
}

void DevODScanPage::AddLine(const QString& pLine) {
  mLines << pLine;
  mPending << pLine;
}

void DevODScanPage::FlushLines() {
  if (mPending.isEmpty()) return;
  // One append per turn of the window: a line at a time would cost more than the exchanges.
  mUi->MemoODScan->appendPlainText(mPending.join(QLatin1Char('\n')));
  mPending.clear();
}

void DevODScanPage::btnODScanStartClick() {
  if (mScanning) return;  // a second scan inside the running one
  const QLocale locale = QLocale::system();
  mUi->MemoODScan->clear();
  mLines.clear();
  mPending.clear();
  mEntries.clear();
  mStopRequested = false;
  mCloseAfterStop = false;
  mScannedNode = mDMU.mNodeID;
  mScannedBitrate = mDMU.mBitrate;
  AddLine(ODScanText::StartLine(QDateTime::currentDateTime(), locale));
  AddLine(QString());
  AddLine(ODScanText::HeaderLine());
  FlushLines();

  QList<ODScanner::Range> ranges;
  const QList<QCheckBox*> boxes = RangeBoxes();
  for (int i = 0; i < boxes.size(); ++i)
    if (boxes[i]->isChecked()) ranges << ODScanner::CheckBoxRanges()[i].range;
  const bool failures = mUi->cbODSDOAbortCodes->isChecked();

  ODScanner scanner(mDMU, mPrompter);
  scanner.onStatus = [this](uint16_t index) {
    FlushLines();
    mUi->PanelODScanStatus->setText(
        T(1680) + QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper() + QStringLiteral(".00"));
  };
  scanner.isStopped = [this] { return mStopRequested; };
  scanner.onEntry = [&](const ODScanEntry& e) {
    if (e.answered()) mEntries << e;
    if (e.answered() || failures) AddLine(ODScanText::EntryLine(e, mScannedNode, locale));
  };
  window()->installEventFilter(this);
  SetScanning(true);
  scanner.Scan(ranges);
  window()->removeEventFilter(this);
  SetScanning(false);

  const QDateTime now = QDateTime::currentDateTime();
  AddLine(scanner.Stopped() ? ODScanText::StoppedLine(now, locale) : ODScanText::EndLine(now, locale));
  FlushLines();
  mUi->PanelODScanStatus->setText(scanner.Stopped() ? T(1686) : QString());
  if (mCloseAfterStop) QTimer::singleShot(0, window(), &QWidget::close);
}

void DevODScanPage::btnODScanStopClick() {
  mStopRequested = true;
}

bool DevODScanPage::eventFilter(QObject* watched, QEvent* event) {
  // Closing the window while the scan runs: stop it first, close when it has ended.
  if (mScanning && watched == window() && event->type() == QEvent::Close) {
    mStopRequested = true;
    mCloseAfterStop = true;
    event->ignore();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QString DevODScanPage::DefaultFileName() {
  QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) date.replace(c, QLatin1Char('-'));
  return date + QStringLiteral(" OD-Scan.txt");
}

void DevODScanPage::btnSaveODScanClick() {
  if (mScanning) return;
  const QString path = mPrompter.saveFileName(QString(), T(1682), DefaultFileName());
  if (path.isEmpty()) return;
  QString error;
  bool written = false;
  if (path.endsWith(QLatin1String(".eds"), Qt::CaseInsensitive)) {
    EdsWriter::Info info;
    info.created = QDateTime::currentDateTime();
    info.nodeId = mScannedNode;
    info.bitRateKbit = int(BitRateOfTiming(BitTimingOfIndex(mScannedBitrate)) / 1000);
    written = EdsWriter::Write(path, mEntries, info, &error);
  } else {
    written = ODScanText::Write(path, mLines, &error);
  }
  if (!written) mPrompter.error(T(1683).arg(path, error));
}
