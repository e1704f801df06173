#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "dialogs/QuietWhenCancelledPrompter.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/EepromImage.h"
#include "eeprom/EepromStruktur.h"

class tCANopenDMU;
class tJobRunner;
class QPushButton;

namespace Ui {
class DevEepromPage;
}

// The development page "EEPROM" (TabSheetEEPROM): the 16 x 16 grid of the device EEPROM with read and
// write per device type, Fill FF, the TX-B checksums, dump-file save and load, the customer highlight,
// and for TX-A devices the description of the selected cell. Failure lines go to the monitor. The read
// and write passes are jobs: their progress and listing lines come back to the page queued, and the
// page's controls are disabled while one runs.
class DevEepromPage : public QWidget {
  Q_OBJECT
 public:
  // pMonitorLine may be called from a job.
  DevEepromPage(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs,
                std::function<void(const QString&)> pMonitorLine, QWidget* parent = nullptr);
  ~DevEepromPage() override;

  Ui::DevEepromPage& ui() { return *mUi; }
  const tEepromImage& image() const { return mImage; }
  // Highlight colour of the customer cells (light yellow).
  static QColor HighlightColor();
  // The cells drawn highlighted for a customer item (0 "keine", 1 "ORU", 2 "Lanter").
  static QList<int> CustomerCells(int pCustomer);

  void btnEEReadClick();
  void btnEEWriteClick();
  void btnLoadValuesClick();
  void btnSaveValuesClick();
  void btnFillFFClick();
  void btnCalcCSClick();
  void StringGridEEPROMSelectCell(int pRow, int pColumn);
  void ComboBoxKundeChange();

 private:
  // Columns as wide as their widest text (a cell's "##" or "FF", a header), rows as high as the font.
  void SizeGrid(const QStringList& pColumns, const QStringList& pRows);
  void ImageToGrid();
  void ShowRows(int pRows);
  void SetBusy(bool pBusy);
  bool ISE() const;
  void ShowStatus(const QString& pText);
  // The output of a pass in a job: its progress and listing lines reach the page queued.
  tEepromEditorOutput Output(QPushButton* pButton);
  // Runs an operation whose errors (conversion, unknown type) are shown in an error box.
  bool Guarded(const std::function<void()>& pAction);

  std::unique_ptr<Ui::DevEepromPage> mUi;
  tCANopenDMU& mDMU;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  std::function<void(const QString&)> mMonitorLine;
  tEepromImage mImage;
  tEepromStruktur mStruktur;
  tEepromEditor mEditor;
  bool mUpdatingGrid = false;
};
