#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "common/tCancelToken.h"
#include "device/ODScanner.h"
#include "dialogs/QuietWhenCancelledPrompter.h"

class tCANopenDMU;
class tJobRunner;
class QCheckBox;

namespace Ui {
class DevODScanPage;
}

// The development page "OD Scan" (tabODScan): reads every object of the ticked index ranges from the
// connected node and lists what answered, with sub-entries, in the memo; "Save" writes the list as text
// or as an electronic data sheet (by the file name's extension, .eds). The scan is one job: while it
// runs, Start and Save are disabled, and "Stop" cancels it before its next exchange (closing the window
// cancels it as the window's other jobs). Status and lines come back to the page at most once per
// turn interval of the scanner.
class DevODScanPage : public QWidget {
  Q_OBJECT
 public:
  DevODScanPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent = nullptr);
  ~DevODScanPage() override;

  Ui::DevODScanPage& ui() { return *mUi; }
  bool Scanning() const { return mScanning; }
  // The scan text as the memo shows it and "Save" writes it.
  const QStringList& ScanLines() const { return mLines; }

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
  void AddLine(const QString& pLine);
  void FlushLines();
  void SetScanning(bool pScanning);
  void ShowStatus(const QString& pText);

  std::unique_ptr<Ui::DevODScanPage> mUi;
  tCANopenDMU& mDMU;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  bool mScanning = false;
  std::shared_ptr<tCancelToken> mScan;  // the running scan's token
  QStringList mLines;
  QStringList mPending;         // lines not yet in the memo
  QList<ODScanEntry> mEntries;  // the answered entries of the last scan, for the data sheet
  uint8_t mScannedNode = 0;
  uint8_t mScannedBitrate = 0;
};
