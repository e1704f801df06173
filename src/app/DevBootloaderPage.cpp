#include "DevBootloaderPage.h"

#include "common/IPrompter.h"
#include "common/eSendaro.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"
#include "ui_DevBootloaderPage.h"

DevBootloaderPage::DevBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                                     QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevBootloaderPage>()),
      mMemory(pMemory),
      mPrompter(pPrompter),
      mUpdate(pDMU, pMemory, pPrompter, output()),
      mProtocol(pDMU),
      mManual(mProtocol) {
  mUi->setupUi(this);
  Ui::DevBootloaderPage& u = *mUi;
  connect(u.ButtonLoadHexFile, &QPushButton::clicked, this, [this] { ButtonLoadHexFileClick(); });
  connect(u.ButtonProgrammieren, &QPushButton::clicked, this, [this] { ButtonProgrammierenClick(); });
  connect(u.ButtonDisableBootloader, &QPushButton::clicked, this, [this] { ButtonDisableBootloaderClick(); });
  connect(u.ButtonEnableBootloader, &QPushButton::clicked, this, [this] { ButtonEnableBootloaderClick(); });
  connect(u.CheckBoxProgProgrammMemory, &QCheckBox::toggled, this, [this](bool checked) {
    mUpdate.sequence().mProgProgrammMemory = checked;
    emit progProgrammMemoryChanged(checked);
  });
  connect(u.ButtonGetControlByte, &QPushButton::clicked, this,
          [this] { Manual([this] { return mManual.GetControlByteClick(); }); });
  connect(u.ButtonSetControlByte, &QPushButton::clicked, this, [this] {
    Manual([this] { return mManual.SetControlByteClick(mUi->LabeledEditAddress->text(), ControlBits()); });
  });
  connect(u.ButtonGetDataBytes, &QPushButton::clicked, this,
          [this] { Manual([this] { return mManual.GetDataBytesClick(); }); });
  connect(u.ButtonSetDataBytes, &QPushButton::clicked, this,
          [this] { Manual([this] { return mManual.SetDataBytesClick(mUi->LabeledEditData->text()); }); });
  updateProgrammierenEnabled();
}

DevBootloaderPage::~DevBootloaderPage() = default;

tBootloaderOutput DevBootloaderPage::output() {
  tBootloaderOutput out;
  out.memoLine = [this](const QString& text) { addMemoLine(text); };
  out.listing = [this](const QStringList& lines) { addListing(lines); };
  out.progress = [this](int lo, int hi, int pos) {
    setProgress(lo, hi, pos);
    emit progressChanged(lo, hi, pos);
  };
  return out;
}

void DevBootloaderPage::addMemoLine(const QString& pText) {
  mUi->MemoResult->appendPlainText(MemoTimeStamp() + pText);
}

void DevBootloaderPage::addListing(const QStringList& pLines) {
  if (!pLines.isEmpty()) mUi->MemoResult->appendPlainText(pLines.join(QLatin1Char('\n')));  // one repaint
}

void DevBootloaderPage::setProgress(int pMin, int pMax, int pPosition) {
  mUi->ProgressBar->setRange(pMin, pMax);
  mUi->ProgressBar->setValue(pPosition);
}

void DevBootloaderPage::updateProgrammierenEnabled() {
  mUi->ButtonProgrammieren->setEnabled(mMemory.loaded());
}

void DevBootloaderPage::ButtonLoadHexFileClick() {
  mUi->ButtonLoadHexFile->setEnabled(false);
  if (mUpdate.LoadHexFile()) emit hexFileLoaded(mUpdate.HexFilePfad());
  mUi->ButtonLoadHexFile->setEnabled(true);
  updateProgrammierenEnabled();
}

void DevBootloaderPage::ButtonProgrammierenClick() {
  if (!mMemory.loaded()) return;
  mUpdate.sequence().ButtonProgrammierenClick();
}

void DevBootloaderPage::ButtonDisableBootloaderClick() {
  mUpdate.sequence().ButtonDisableBootloaderClick();
}

void DevBootloaderPage::ButtonEnableBootloaderClick() {
  mUpdate.sequence().ButtonEnableBootloaderClick();
}

uint8_t DevBootloaderPage::ControlBits() const {
  const Ui::DevBootloaderPage& u = *mUi;
  return uint8_t((u.CheckBoxWriteUnlock->isChecked() ? cbWRITE_UNLOCK : 0) |
                 (u.CheckBoxEraseOnly->isChecked() ? cbERASE_ONLY : 0) |
                 (u.CheckBoxAutoErase->isChecked() ? cbAUTO_ERASE : 0) |
                 (u.CheckBoxAutoInc->isChecked() ? cbAUTO_INC : 0) |
                 (u.CheckBoxAck->isChecked() ? cbACK : 0));
}

void DevBootloaderPage::Manual(const std::function<QString()>& pExchange) {
  try {
    addMemoLine(pExchange());
  } catch (const eSendaro& e) {
    mPrompter.error(e.message());
  }
}
