/*
 * Loads a firmware image and programs it through tFirmwareUpdate, keeping the two buttons in step
 * with whether a valid image is held. Loading runs inside the click handler; programming runs in a
 * job whose callback restores the buttons, keeps the result and announces a finished update. What
 * the update prints passes through mMemo, which setMemoOutput can replace at any time after
 * construction.
 */
#include "TabBootloaderPage.h"

#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"
#include "jobs/tJobRunner.h"
#include "ui_TabBootloaderPage.h"

TabBootloaderPage::TabBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                                     tJobRunner& pJobs, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::TabBootloaderPage>()),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mUpdate(pDMU, pMemory, mPrompter, [this] {
        // The lambdas look up mMemo when they are called instead of copying it, since it has no
        // targets yet at this point. A later setMemoOutput therefore takes effect without
        // rebuilding mUpdate.
        tBootloaderOutput out;
        out.memoLine = [this](const QString& text) { mMemo.line(text); };
        // The listing is optional: calling an empty std::function would throw.
        out.listing = [this](const QStringList& lines) {
          if (mMemo.listing) mMemo.listing(lines);
        };
        out.progress = [this](int lo, int hi, int pos) { mMemo.setProgress(lo, hi, pos); };
        return out;
      }()) {
  mUi->setupUi(this);
  InitStrings();
  connect(mUi->btnLoadHexFile, &QPushButton::clicked, this, [this] { btnLoadHexFileClick(); });
  connect(mUi->btnProgrammieren, &QPushButton::clicked, this, [this] { btnProgrammierenClick(); });
  updateProgrammierenEnabled();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TabBootloaderPage::~TabBootloaderPage() = default;

void TabBootloaderPage::InitStrings() {
  mUi->btnLoadHexFile->setText(ResourceHandler.getResourceString(1033));
  mUi->btnProgrammieren->setText(ResourceHandler.getResourceString(1034));
}

void TabBootloaderPage::setMemoOutput(const tBootloaderOutput& pOutput, std::function<void()> pFlush) {
  mMemo = pOutput;
  mFlush = std::move(pFlush);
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

void TabBootloaderPage::btnProgrammierenClick() {
  // The first test stops a second start of this flow, the second a start while another job
  // occupies the runner. Either way LastResult() keeps its old value.
  if (mProgramming || mJobs.busy()) return;
  mProgramming = true;
  mUi->btnLoadHexFile->setEnabled(false);
  mUi->btnProgrammieren->setEnabled(false);
  // Starts as a failure because the callback is not told how the job ended: a flow that never ran
  // must not pass for Done below.
  auto result = std::make_shared<tFlowResult>(tFlowResult::NoValidImage);
  mJobs.post(
      this, [this, result] { *result = mUpdate.btnProgrammierenClick(); },
      [this, result] {
        // Held-back memo lines are shown first, so that they are on screen before
        // deviceRestartNeeded reaches its receivers.
        if (mFlush) mFlush();
        mProgramming = false;
        mLastResult = *result;
        mUi->btnLoadHexFile->setEnabled(true);
        updateProgrammierenEnabled();
        if (*result == tFlowResult::Done) emit deviceRestartNeeded();
      });
}
