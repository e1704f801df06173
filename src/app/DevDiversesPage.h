#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "device/tDiversesPanel.h"
#include "dialogs/QuietWhenCancelledPrompter.h"

class tCANopenDMU;
class tCANopenPEAK;
class tJobRunner;

namespace Ui {
class DevDiversesPage;
}

// The development page "Diverses" (TabSheetDiverses): SDO read and write of any object, the float/hex
// converter, the device-type and node-ID overrides of the device object, the raw frame sender, the
// adapter status, the J1939 service switch, the EEPROM write list and the customer test "Lanter".
// Requests go to the device object's current node and type; the adapter status is asked of the plain
// master. Conversion and range errors end the action with an error box. Everything that talks to the
// device or changes the device object is a job; the control that started it is disabled meanwhile.
// The type list and the node ID show the device object's type and node: whenever the page is shown and
// after each connect (FollowDevice). The result of a raw frame stands under the frame's fields.
class DevDiversesPage : public QWidget {
  Q_OBJECT
 public:
  DevDiversesPage(tCANopenDMU& pDMU, tCANopenPEAK& pCAN, IPrompter& pPrompter, tJobRunner& pJobs,
                  QWidget* parent = nullptr);
  ~DevDiversesPage() override;

  Ui::DevDiversesPage& ui() { return *mUi; }

  void btnSDOreadClick();
  void btnSDOwriteDezClick();
  void ButtonSDOWriteFloatClick();
  void btnConvertToDezClick();
  void btnConvertToFloatHexClick();
  void ComboBoxDMUTypeChange();
  void SpinEditDivNIDChange();
  void ComboBoxDLCChange();
  void ButtonCANSendClick();
  void ButtonCANStatusClick();
  void btnJ1939SwitchToServiceModeClick();
  void ButtonEEWrMulClick();
  void PanelLanterTestClick();
  // Sets the type list and the node ID to the device object's type and node, read in a job of its own
  // after the running one; a choice the user makes meanwhile stands.
  void FollowDevice();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Shows a read value: unsigned decimal in edDataDez, the five result lines in MemoDivData.
  void ShowValue(uint32_t pValue);
  // Runs pWork as a job with pControl (if any) disabled, enabled again however the job ends; errors
  // raised inside go to an error box. pDone runs on the GUI thread after the work.
  void Busy(QWidget* pControl, std::function<void()> pWork, std::function<void()> pDone = {});
  // An SDO failure in a box; an abort with its code and name.
  void ShowSdoFailure(const tSdoOutcome& pOutcome);
  void Guarded(const std::function<void()>& pAction);
  QString SubindexText() const;

  std::unique_ptr<Ui::DevDiversesPage> mUi;
  tCANopenDMU& mDMU;
  tCANopenPEAK& mCAN;
  QuietWhenCancelledPrompter mPrompter;
  tJobRunner& mJobs;
  tDiversesPanel mPanel;
  // Counts the overrides the user chose, so that FollowDevice does not undo a newer one.
  int mOverrides = 0;
};
