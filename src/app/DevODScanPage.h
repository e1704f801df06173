#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "canopen/ODScanner.h"
#include "common/tCancelToken.h"
#include "common/tTabColumns.h"
#include "dialogs/QuietWhenCancelledPrompter.h"

class tCANopenDMU;
class tJobRunner;
class QCheckBox;

namespace Ui {
class DevODScanPage;
}

// The development page "OD Scan" (tabODScan): reads every object of the ticked index ranges from the
// connected node and lists what answered, with sub-entries, in the memo (its columns padded to the widest
// value, in a monospaced font); "Save" writes the list as text, with its tabs, or as an electronic data
// sheet (by the file name's extension, .eds), and says beside the buttons what it wrote where. The scan is
// one job: while it runs, Start and Save are disabled, and "Stop" cancels it before its next exchange
// (closing the window cancels it as the window's other jobs). Status and lines come back to the page at most
// once per turn interval of the scanner.
class DevODScanPage : public QWidget {
  Q_OBJECT
 public:
  DevODScanPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent = nullptr);
  ~DevODScanPage() override;

  Ui::DevODScanPage& ui() { return *mUi; }
  bool Scanning() const { return mScanning; }
  // The scan text as "Save" writes it (the memo shows it padded, tTabColumns).
  const QStringList& ScanLines() const { return mLines; }
  // The lines as the memo shows them (before padding): the scan lines, with a title over every column.
  const QStringList& ScreenLines() const { return mScreenLines; }

  void btnODScanStartClick();
  void btnODScanStopClick();
  void btnSaveODScanClick();
  void InitStrings();

  // The name the save dialog proposes: the current date in the short date format (with "-" for the
  // characters a file name cannot hold) and " OD-Scan.txt".
  static QString DefaultFileName();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QList<QCheckBox*> RangeBoxes() const;
  // pShown: the line on screen where it differs from the one saved.
  void AddLine(const QString& pLine, const QString& pShown = QString());
  void FlushLines();
  void SetScanning(bool pScanning);
  void ShowStatus(const QString& pText);
  void ShowSaved(const QString& pText);

  std::unique_ptr<Ui::DevODScanPage> mUi;
  tCANopenDMU& mDMU;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  bool mScanning = false;
  std::shared_ptr<tCancelToken> mScan;  // the running scan's token
  QStringList mLines;
  QStringList mScreenLines;     // mLines as shown: the header titles the float column too
  QStringList mPending;         // lines not yet in the memo
  tTabColumns mColumns;         // the memo's columns: the lines padded, their tabs kept for Save
  QList<ODScanEntry> mEntries;  // the answered entries of the last scan, for the data sheet
  uint8_t mScannedNode = 0;
  uint8_t mScannedBitrate = 0;
};
