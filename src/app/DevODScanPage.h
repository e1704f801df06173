#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "device/ODScanner.h"

class tCANopenDMU;
class IPrompter;
class QCheckBox;

namespace Ui {
class DevODScanPage;
}

// The development page "OD Scan" (tabODScan): reads every object of the ticked index ranges from the
// connected node and lists what answered, with sub-entries, in the memo; "Save" writes the list as text
// or as an electronic data sheet (by the file name's extension, .eds). While a scan runs, Start and
// Save are disabled and "Stop" ends it before its next exchange; closing the window stops it too, and
// the window closes once the scan has ended.
class DevODScanPage : public QWidget {
  Q_OBJECT
 public:
  DevODScanPage(tCANopenDMU& pDMU, IPrompter& pPrompter, QWidget* parent = nullptr);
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
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QList<QCheckBox*> RangeBoxes() const;
  void AddLine(const QString& pLine);
  void FlushLines();
  void SetScanning(bool pScanning);

  std::unique_ptr<Ui::DevODScanPage> mUi;
  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  bool mScanning = false;
  bool mStopRequested = false;
  bool mCloseAfterStop = false;
  QStringList mLines;
  QStringList mPending;         // lines not yet in the memo
  QList<ODScanEntry> mEntries;  // the answered entries of the last scan, for the data sheet
  uint8_t mScannedNode = 0;
  uint8_t mScannedBitrate = 0;
};
