#include "TabBootloaderPage.h"

#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"
#include "ui_TabBootloaderPage.h"

TabBootloaderPage::TabBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                                     QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::TabBootloaderPage>()),
      mUpdate(pDMU, pMemory, pPrompter, [this] {
        tBootloaderOutput out;
        out.memoLine = [this](const QString& text) { mMemo.line(text); };
        out.listing = [this](const QStringList& lines) {
          if (mMemo.listing) mMemo.listing(lines);
        };
        out.progress = [this](int lo, int hi, int pos) {
          setProgress(lo, hi, pos);
          emit progressChanged(lo, hi, pos);
        };
        return out;
      }()) {
  mUi->setupUi(this);
  InitStrings();
  connect(mUi->btnLoadHexFile, &QPushButton::clicked, this, [this] { btnLoadHexFileClick(); });
  connect(mUi->btnProgrammieren, &QPushButton::clicked, this, [this] { btnProgrammierenClick(); });
  updateProgrammierenEnabled();
}

TabBootloaderPage::~TabBootloaderPage() = default;

void TabBootloaderPage::InitStrings() {
  mUi->btnLoadHexFile->setText(ResourceHandler.getResourceString(1033));
  mUi->btnProgrammieren->setText(ResourceHandler.getResourceString(1034));
}

void TabBootloaderPage::setMemoOutput(const tBootloaderOutput& pOutput) {
  mMemo = pOutput;
  mMemo.progress = nullptr;
}

void TabBootloaderPage::setProgress(int pMin, int pMax, int pPosition) {
  mUi->ProgressBarProgrammieren->setRange(pMin, pMax);
  mUi->ProgressBarProgrammieren->setValue(pPosition);
}

void TabBootloaderPage::setHexFilePfad(const QString& pFileName) {
  mUi->LabelHexFilePfad->setText(pFileName);
}

void TabBootloaderPage::updateProgrammierenEnabled() {
  mUi->btnProgrammieren->setEnabled(mUpdate.ImageValid());
}

void TabBootloaderPage::setProgProgrammMemory(bool pChecked) {
  mUpdate.sequence().mProgProgrammMemory = pChecked;
}

void TabBootloaderPage::btnLoadHexFileClick() {
  mUi->btnLoadHexFile->setEnabled(false);
  mUi->btnProgrammieren->setEnabled(false);
  if (mUpdate.LoadHexFile()) {
    setHexFilePfad(mUpdate.HexFilePfad());
    emit hexFileLoaded(mUpdate.HexFilePfad());
  }
  // A cancelled file dialog is no error: the image held stays as it was.
  mUi->btnProgrammieren->setEnabled(mUpdate.LoadCancelled() ? mUpdate.ImageValid() : mUpdate.CheckImage());
  mUi->btnLoadHexFile->setEnabled(true);
}

tFlowResult TabBootloaderPage::btnProgrammierenClick() {
  mUi->btnLoadHexFile->setEnabled(false);
  mUi->btnProgrammieren->setEnabled(false);
  const tFlowResult result = mUpdate.btnProgrammierenClick();
  mUi->btnLoadHexFile->setEnabled(true);
  updateProgrammierenEnabled();
  if (result == tFlowResult::Done) emit deviceRestartNeeded();
  return result;
}
