#include "TChannelStatus.h"

#include <QLabel>
#include <QStatusBar>

#include "common/TResourceHandler.h"

namespace {
constexpr int kClosedMessageMs = 10000;
}  // namespace

TChannelStatus::TChannelStatus(QStatusBar& statusBar, QObject* parent)
    : QObject(parent), mStatusBar(statusBar) {
  mLabel = new QLabel(&statusBar);
  mLabel->setObjectName(QStringLiteral("LabelChannelStatus"));
  mLabel->setVisible(false);
  // Leftmost of the permanent texts: it stands for as long as the adapter is open.
  statusBar.insertPermanentWidget(0, mLabel);
}

void TChannelStatus::SetOpen(bool pOpen, const QString& pChannel, const QString& pBitrate) {
  if (pOpen) {
    mChannel = pChannel;
    mBitrate = pBitrate;
    // A note that held until this opening is done with (shortened, its whole text is the tool tip).
    if (!mUntilOpen.isEmpty() &&
        (mStatusBar.currentMessage() == mUntilOpen || mStatusBar.toolTip() == mUntilOpen))
      mStatusBar.clearMessage();
    mUntilOpen.clear();
  } else if (mOpen) {
    mStatusBar.showMessage(ResourceHandler.getResourceString(2511).arg(mChannel), kClosedMessageMs);
  }
  mOpen = pOpen;
  InitStrings();
}

void TChannelStatus::ShowUntilOpen(const QString& pNote) {
  mUntilOpen = pNote;
  mStatusBar.showMessage(pNote);
}

void TChannelStatus::InitStrings() {
  mLabel->setVisible(mOpen);
  mLabel->setText(mOpen ? ResourceHandler.getResourceString(2510).arg(mChannel, mBitrate) : QString());
  mLabel->setToolTip(mLabel->text());
}
