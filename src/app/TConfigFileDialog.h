#pragma once

#include <QColor>
#include <QDialog>

#include "canopen/DcfDocument.h"
#include "device/TransmitterConfigLoader.h"
#include "ui_TConfigFileDialog.h"

class IPrompter;
class tCANopenDMU;
class tJobRunner;

// The comparison of a device configuration file with the connected transmitter: one row per value
// (object, name, value in the device, value in the file, to be written). "Write" writes what differs;
// afterwards each written value shows green when it was read back as in the file, red when it failed.
class TConfigFileDialog : public QDialog {
  Q_OBJECT
 public:
  TConfigFileDialog(const DcfDocument& pDocument, tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                    QWidget* pParent = nullptr);

  // Compares the file with the device (a job); a file that does not fit is refused and the table closes.
  void Compare();
  void btnWriteClick();

  // Esc, the close button and the window's X wait while a job of the table runs: the job uses the table's
  // loader.
  void reject() override;

  // The background of a row in that state (invalid: none).
  static QColor StateColor(TransmitterConfigLoader::tState pState);

  Ui::TConfigFileDialog ui;

 private:
  void Fill();
  TransmitterConfigLoader::tOptions Options() const;

  DcfDocument mDocument;
  IPrompter& mPrompter;
  tJobRunner& mJobs;
  TransmitterConfigLoader mLoader;
  bool mApplied = false;
};
