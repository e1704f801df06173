#include "DevODScanPage.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "FixedPitchFont.h"
#include "can/BitTiming.h"
#include "canopen/EdsWriter.h"
#include "canopen/ODScanText.h"
#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/VendorNames.h"
#include "device/tCANopenDMU.h"
#include "jobs/tJobRunner.h"
#include "ui_DevODScanPage.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

}  // namespace

DevODScanPage::DevODScanPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevODScanPage>()),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs) {
  mUi->setupUi(this);
  // The listing's columns are padded with blanks: they line up in a monospaced font.
  mUi->MemoODScan->setFont(FixedPitchFont());
  mUi->LabelODScanSaved->clear();
  connect(mUi->btnODScanStart, &QToolButton::clicked, this, [this] { btnODScanStartClick(); });
  connect(mUi->btnODScanStop, &QToolButton::clicked, this, [this] { btnODScanStopClick(); });
  connect(mUi->btnSaveODScan, &QToolButton::clicked, this, [this] { btnSaveODScanClick(); });
  InitStrings();
}

DevODScanPage::~DevODScanPage() = default;

void DevODScanPage::InitStrings() {
  mUi->btnODScanStop->setText(T(1681));
  // The status changes every few milliseconds while a scan runs: with a fixed size its new text does
  // not lay out the page again. The size fits the longest status of the current language.
  QLabel* status = mUi->PanelODScanStatus;
  const QFontMetrics fm(status->font());
  const int frame = 2 * status->frameWidth() + 2 * status->margin();
  const int margins = frame + fm.horizontalAdvance(QLatin1Char(' '));
  const int text =
      std::max(fm.horizontalAdvance(T(1680) + QStringLiteral("FFFF.00")), fm.horizontalAdvance(T(1686)));
  status->setFixedSize(std::max(120, text + margins), fm.height() + frame);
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

void DevODScanPage::ShowStatus(const QString& pText) {
  if (mUi->PanelODScanStatus->text() != pText) mUi->PanelODScanStatus->setText(pText);
}

void DevODScanPage::AddLine(const QString& pLine, const QString& pShown) {
  const QString& shown = pShown.isNull() ? pLine : pShown;
  mLines << pLine;
  mScreenLines << shown;
  mPending << shown;
}

void DevODScanPage::FlushLines() {
  if (mPending.isEmpty()) return;
  bool grew = false;
  for (const QString& line : mPending) grew = mColumns.Widen(line) || grew;
  QPlainTextEdit* memo = mUi->MemoODScan;
  if (grew) {
    // A wider column moves the columns right of it in every line shown: the memo is padded anew, and
    // keeps following the end when it did.
    QScrollBar* bar = memo->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    const int position = bar->value();
    memo->setPlainText(mColumns.Pad(mScreenLines).join(QLatin1Char('\n')));
    bar->setValue(atEnd ? bar->maximum() : position);
  } else {
    // One append per batch: a line at a time would cost more than the exchanges.
    memo->appendPlainText(mColumns.Pad(mPending).join(QLatin1Char('\n')));
  }
  mPending.clear();
}

void DevODScanPage::btnODScanStartClick() {
  if (mScanning) return;  // a second scan inside the running one
  const QLocale locale = QLocale::system();
  mUi->MemoODScan->clear();
  mUi->LabelODScanSaved->clear();
  mLines.clear();
  mScreenLines.clear();
  mPending.clear();
  mColumns.Clear();
  mEntries.clear();
  const QDateTime started = QDateTime::currentDateTime();
  // The file keeps its fixed German lines; the screen says them in the window's language.
  AddLine(ODScanText::StartLine(started, locale), T(865).arg(locale.toString(started, QLocale::ShortFormat)));
  AddLine(QString());
  // The file keeps its header; on screen the float column has its title as well.
  AddLine(ODScanText::HeaderLine(),
          QStringLiteral("Index\tSubindex\tHex\tUInt32\tInt32\tReal32\tVisibleString"));
  FlushLines();

  QList<ODScanner::Range> ranges;
  const QList<QCheckBox*> boxes = RangeBoxes();
  for (int i = 0; i < boxes.size(); ++i)
    if (boxes[i]->isChecked()) ranges << ODScanner::CheckBoxRanges()[i].range;
  const bool failures = mUi->cbODSDOAbortCodes->isChecked();

  struct Result {
    uint8_t node = 0;
    uint8_t bitrate = 0;
    QStringList lines;  // not yet sent to the page
    QList<ODScanEntry> entries;
    bool stopped = false;
  };
  auto result = std::make_shared<Result>();
  SetScanning(true);
  mScan = mJobs.post(
      this,
      [this, result, ranges, failures, locale] {
        result->node = mDMU.mNodeID;
        result->bitrate = mDMU.mBitrate;
        ODScanner scanner(mDMU, mPrompter);
        // The scanner reports its status at most once per turn interval: the lines read since go with it.
        scanner.onStatus = [this, result](uint16_t index) {
          QMetaObject::invokeMethod(this, [this, index, lines = std::exchange(result->lines, {})] {
            if (!mScanning) return;
            for (const QString& line : lines) AddLine(line);
            FlushLines();
            ShowStatus(T(1680) + QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper() +
                       QStringLiteral(".00"));
          });
        };
        scanner.onEntry = [&](const ODScanEntry& e) {
          // An exchange the stop ended before its request left read nothing.
          if (e.result == SDO_DRIVER_ERROR && e.canErr == CAN_ERR_CANCELLED) return;
          if (e.answered()) result->entries << e;
          if (e.answered() || failures) result->lines << ODScanText::EntryLine(e, result->node, locale);
        };
        scanner.Scan(ranges);
        result->stopped = scanner.Stopped();
      },
      [this, result, locale] {
        mScan.reset();
        mScannedNode = result->node;
        mScannedBitrate = result->bitrate;
        mEntries = result->entries;
        for (const QString& line : result->lines) AddLine(line);
        const QDateTime now = QDateTime::currentDateTime();
        AddLine(result->stopped ? ODScanText::StoppedLine(now, locale) : ODScanText::EndLine(now, locale),
                T(result->stopped ? 867 : 866).arg(locale.toString(now, QLocale::ShortFormat)));
        FlushLines();
        SetScanning(false);
        ShowStatus(result->stopped ? T(1686) : QString());
      });
}

void DevODScanPage::btnODScanStopClick() {
  if (mScan) mScan->cancel();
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
  QString done;
  if (path.endsWith(QLatin1String(".eds"), Qt::CaseInsensitive)) {
    EdsWriter::Info info;
    info.created = QDateTime::currentDateTime();
    info.nodeId = mScannedNode;
    info.bitRateKbit = int(BitRateOfTiming(BitTimingOfIndex(mScannedBitrate)) / 1000);
    info.vendorName = VendorNameOfId;
    written = EdsWriter::Write(path, mEntries, info, &error);
    done = T(2603).arg(QDir::toNativeSeparators(path)).arg(mEntries.size());
  } else {
    written = ODScanText::Write(path, mLines, &error);
    done = T(2602).arg(QDir::toNativeSeparators(path)).arg(mLines.size());
  }
  if (!written) {
    mUi->LabelODScanSaved->clear();
    mPrompter.error(T(1683).arg(path, error));
    return;
  }
  ShowSaved(done);
}

void DevODScanPage::ShowSaved(const QString& pText) {
  // A long path is cut at the page's edge: the tool tip holds all of it.
  mUi->LabelODScanSaved->setText(pText);
  mUi->LabelODScanSaved->setToolTip(pText);
}
