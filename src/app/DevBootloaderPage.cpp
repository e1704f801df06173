/*
 * Joins the controls of the bootloader page to the firmware and protocol objects. A click that
 * works with the device takes one path: RunJob locks the buttons, posts the work to the job
 * runner, and afterwards flushes the feed, runs the completion step and unlocks the buttons.
 * Output of a running job goes through mFeed, which hands listing lines to the memo and progress
 * to the bar and, by signal, to other pages. Loading a HEX file runs directly in its click handler
 * instead.
 */
#include "DevBootloaderPage.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <optional>

#include "common/IPrompter.h"
#include "common/eSendaro.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"
#include "jobs/tJobRunner.h"
#include "ui_DevBootloaderPage.h"

namespace {

// The width of a line edit that shows pDigits hexadecimal digits of the widest kind, with the edit's
// text margins and frame as its style draws them.
int HexFieldWidth(const QLineEdit& pEdit, int pDigits) {
  // The font may be proportional, so the widest of the sixteen digits counts for each place: with
  // a widest digit of 8 pixels, six places take 48, plus 4 for the inner gap and then the margins.
  const QFontMetrics fm(pEdit.font());
  int digit = 0;
  for (QChar c : QStringLiteral("0123456789ABCDEF")) digit = std::max(digit, fm.horizontalAdvance(c));
  const QMargins text = pEdit.textMargins();
  const QMargins contents = pEdit.contentsMargins();
  // A line edit keeps two pixels between its frame and its text on either side.
  const int width = digit * pDigits + 2 * 2 + text.left() + text.right() + contents.left() + contents.right();
  QStyleOptionFrame option;
  // The style needs the widget's state, font and palette to work out the frame; a frameless edit
  // passes a line width of 0 so that no border is added.
  option.initFrom(&pEdit);
  option.lineWidth =
      pEdit.hasFrame() ? pEdit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &pEdit) : 0;
  option.state |= QStyle::State_Sunken;
  return pEdit.style()
      ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, fm.height()), &pEdit)
      .width();
}

}  // namespace

// The order of the members matters: output() is called while mUpdate is being built and reads
// mFeed, so mFeed must be declared before mUpdate. The same holds for mPrompter, whose wrapped
// form, not pPrompter, goes to mUpdate, and for mProtocol, which mManual uses.
DevBootloaderPage::DevBootloaderPage(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                                     tJobRunner& pJobs, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevBootloaderPage>()),
      mMemory(pMemory),
      mPrompter(pPrompter),
      mJobs(pJobs),
      mFeed({[this](const QStringList& lines) { addListing(lines); },
             [this](int lo, int hi, int pos) {
               setProgress(lo, hi, pos);
               emit progressChanged(lo, hi, pos);
             }}),
      mUpdate(pDMU, pMemory, mPrompter, output()),
      mProtocol(pDMU),
      mManual(mProtocol) {
  mUi->setupUi(this);
  Ui::DevBootloaderPage& u = *mUi;
  // The fields are as wide as their numbers: a 24-bit pointer and 64 bits of data.
  u.LabeledEditAddress->setFixedWidth(HexFieldWidth(*u.LabeledEditAddress, 6));
  u.LabeledEditData->setFixedWidth(HexFieldWidth(*u.LabeledEditData, 16));
  // The result memo takes the page's height beyond the controls' own; it keeps a dozen lines where the
  // page is lower (the page scrolls then).
  u.MemoResult->setMinimumHeight(u.MemoResult->fontMetrics().lineSpacing() * 12 +
                                 2 * u.MemoResult->frameWidth());
  connect(u.ButtonLoadHexFile, &QPushButton::clicked, this, [this] { ButtonLoadHexFileClick(); });
  connect(u.ButtonProgrammieren, &QPushButton::clicked, this, [this] { ButtonProgrammierenClick(); });
  connect(u.ButtonDisableBootloader, &QPushButton::clicked, this, [this] { ButtonDisableBootloaderClick(); });
  connect(u.ButtonEnableBootloader, &QPushButton::clicked, this, [this] { ButtonEnableBootloaderClick(); });
  // The choice is kept in the sequence object, which the programming job reads; SetRunning locks
  // the box so that it can't be toggled by hand during a job.
  connect(u.CheckBoxProgProgrammMemory, &QCheckBox::toggled, this, [this](bool checked) {
    mUpdate.sequence().mProgProgrammMemory = checked;
    emit progProgrammMemoryChanged(checked);
  });
  connect(u.ButtonGetControlByte, &QPushButton::clicked, this,
          [this] { Manual([this] { return mManual.GetControlByteClick(); }); });
  // Address and control bits are captured at the click, because the inner function runs later
  // inside the job, where the widgets must not be read.
  connect(u.ButtonSetControlByte, &QPushButton::clicked, this, [this] {
    Manual([this, address = mUi->LabeledEditAddress->text(), bits = ControlBits()] {
      return mManual.SetControlByteClick(address, bits);
    });
  });
  connect(u.ButtonGetDataBytes, &QPushButton::clicked, this,
          [this] { Manual([this] { return mManual.GetDataBytesClick(); }); });
  connect(u.ButtonSetDataBytes, &QPushButton::clicked, this, [this] {
    Manual([this, data = mUi->LabeledEditData->text()] { return mManual.SetDataBytesClick(data); });
  });
  updateProgrammierenEnabled();
}

DevBootloaderPage::~DevBootloaderPage() = default;

tBootloaderOutput DevBootloaderPage::output() {
  return mFeed.output();
}

void DevBootloaderPage::flushOutput() {
  mFeed.flush();
}

void DevBootloaderPage::addMemoLine(const QString& pText) {
  mUi->MemoResult->appendPlainText(MemoTimeStamp() + pText);
}

// An empty list is skipped, since appending an empty text would still add a blank line to the
// memo.
void DevBootloaderPage::addListing(const QStringList& pLines) {
  if (!pLines.isEmpty()) mUi->MemoResult->appendPlainText(pLines.join(QLatin1Char('\n')));  // one repaint
}

// The range comes first: QProgressBar ignores a value outside its current range, so a position of
// 500 would be lost while the maximum is still 100.
void DevBootloaderPage::setProgress(int pMin, int pMax, int pPosition) {
  mUi->ProgressBar->setRange(pMin, pMax);
  mUi->ProgressBar->setValue(pPosition);
}

void DevBootloaderPage::updateProgrammierenEnabled() {
  mUi->ButtonProgrammieren->setEnabled(mMemory.loaded());
}

// The programming button is handled apart from the others: after a job it comes back only if an
// image is loaded, not unconditionally.
void DevBootloaderPage::SetRunning(bool pRunning) {
  Ui::DevBootloaderPage& u = *mUi;
  for (QPushButton* b :
       {u.ButtonLoadHexFile, u.ButtonDisableBootloader, u.ButtonEnableBootloader, u.ButtonGetControlByte,
        u.ButtonSetControlByte, u.ButtonGetDataBytes, u.ButtonSetDataBytes})
    b->setEnabled(!pRunning);
  u.CheckBoxProgProgrammMemory->setEnabled(!pRunning);
  if (pRunning)
    u.ButtonProgrammieren->setEnabled(false);
  else
    updateProgrammierenEnabled();
}

// A request made while the runner is busy is dropped, and pDone is then not called. After the work
// the feed is flushed first, so that the job's own lines stand in the memo before any line pDone
// adds. The buttons are released last.
void DevBootloaderPage::RunJob(std::function<void()> pWork, std::function<void()> pDone) {
  if (mJobs.busy()) return;
  SetRunning(true);
  mJobs.post(this, std::move(pWork), [this, done = std::move(pDone)] {
    mFeed.flush();
    if (done) done();
    SetRunning(false);
  });
}

// The programming button is looked at again whatever LoadHexFile returned, as it depends on the
// state of the memory image and not on the result of this load.
void DevBootloaderPage::ButtonLoadHexFileClick() {
  mUi->ButtonLoadHexFile->setEnabled(false);
  if (mUpdate.LoadHexFile()) emit hexFileLoaded(mUpdate.HexFilePfad());
  mUi->ButtonLoadHexFile->setEnabled(true);
  updateProgrammierenEnabled();
}

void DevBootloaderPage::ButtonProgrammierenClick() {
  if (!mMemory.loaded()) return;
  RunJob([this] { mUpdate.sequence().ButtonProgrammierenClick(); });
}

void DevBootloaderPage::ButtonDisableBootloaderClick() {
  RunJob([this] { mUpdate.sequence().ButtonDisableBootloaderClick(); });
}

void DevBootloaderPage::ButtonEnableBootloaderClick() {
  RunJob([this] { mUpdate.sequence().ButtonEnableBootloaderClick(); });
}

// Each checked box contributes its own flag and the flags are joined by OR; with no box checked
// the result is 0.
uint8_t DevBootloaderPage::ControlBits() const {
  const Ui::DevBootloaderPage& u = *mUi;
  return uint8_t((u.CheckBoxWriteUnlock->isChecked() ? cbWRITE_UNLOCK : 0) |
                 (u.CheckBoxEraseOnly->isChecked() ? cbERASE_ONLY : 0) |
                 (u.CheckBoxAutoErase->isChecked() ? cbAUTO_ERASE : 0) |
                 (u.CheckBoxAutoInc->isChecked() ? cbAUTO_INC : 0) |
                 (u.CheckBoxAck->isChecked() ? cbACK : 0));
}

void DevBootloaderPage::Manual(const std::function<QString()>& pExchange) {
  // A conversion error is raised inside the job and shown as the window shows a job's errors.
  auto line = std::make_shared<std::optional<QString>>();
  // The shared optional outlives this call and carries the reply from the job to the completion
  // step. It stays empty when the exchange raised an error, and then no memo line is written; an
  // empty reply text would still give one.
  RunJob([line, pExchange] { *line = pExchange(); },
         [this, line] {
           if (*line) addMemoLine(**line);
         });
}
