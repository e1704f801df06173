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
  } else if (mOpen) {
    mStatusBar.showMessage(ResourceHandler.getResourceString(2511).arg(mChannel), kClosedMessageMs);
  }
  mOpen = pOpen;
  InitStrings();
}

void TChannelStatus::InitStrings() {
  mLabel->setVisible(mOpen);
  mLabel->setText(mOpen ? ResourceHandler.getResourceString(2510).arg(mChannel, mBitrate) : QString());
  mLabel->setToolTip(mLabel->text());
}
