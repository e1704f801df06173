#pragma once

#include <QWidget>
#include <memory>

#include "dialogs/QuietWhenCancelledPrompter.h"

class tCANopenDMU;
class tJobRunner;

namespace Ui {
class DevEeprom2Page;
}

// The development page "EEPROM 2" (TabSheetEEPROM2): the report of a TX-B family EEPROM, its factory
// and user block, in the memo MemoEEPROMText. The report is read in a job.
class DevEeprom2Page : public QWidget {
  Q_OBJECT
 public:
  DevEeprom2Page(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent = nullptr);
  ~DevEeprom2Page() override;

  Ui::DevEeprom2Page& ui() { return *mUi; }
  void ButtonShowClick();

 private:
  std::unique_ptr<Ui::DevEeprom2Page> mUi;
  tCANopenDMU& mDMU;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
};
