/*
 * Fetches the EEPROM report in a job and shows it as aligned plain text, with the button disabled
 * from the click until the completion step has run.
 */
#include "DevEeprom2Page.h"

#include "FixedPitchFont.h"
#include "common/IPrompter.h"
#include "common/tTabColumns.h"
#include "eeprom/EepromReport.h"
#include "jobs/tJobRunner.h"
#include "ui_DevEeprom2Page.h"

DevEeprom2Page::DevEeprom2Page(tCANopenDMU& pDMU, IPrompter& pPrompter, tJobRunner& pJobs, QWidget* parent)
    : QWidget(parent),
      mUi(std::make_unique<Ui::DevEeprom2Page>()),
      mDMU(pDMU),
      mPrompter(pPrompter),
      mJobs(pJobs) {
  mUi->setupUi(this);
  mUi->MemoEEPROMText->setFont(FixedPitchFont());
  connect(mUi->ButtonShow, &QPushButton::clicked, this, [this] { ButtonShowClick(); });
}

DevEeprom2Page::~DevEeprom2Page() = default;

void DevEeprom2Page::ButtonShowClick() {
  if (mJobs.busy()) return;
  mUi->ButtonShow->setEnabled(false);
  mUi->MemoEEPROMText->clear();
  // Shared by both closures: the work fills the list and the completion step reads it afterwards,
  // so the work never touches a widget.
  auto lines = std::make_shared<QStringList>();
  mJobs.post(
      this, [this, lines] { *lines = EepromReport::Read(mDMU, mPrompter); },
      [this, lines] {
        // The report's tabs reached stops of 8 characters; on the page its values stand in one column.
        if (!lines->isEmpty())
          mUi->MemoEEPROMText->setPlainText(tTabColumns::Align(*lines).join(QLatin1Char('\n')));
        // Outside the if, so an empty report leaves the memo blank but still gives the button
        // back.
        mUi->ButtonShow->setEnabled(true);
      });
}
