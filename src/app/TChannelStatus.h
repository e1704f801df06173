#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

// The main window's status bar names the open CAN channel and its bit rate for as long as the adapter is
// open; when it closes, a status line says which channel was closed.
class TChannelStatus : public QObject {
  Q_OBJECT
 public:
  explicit TChannelStatus(QStatusBar& statusBar, QObject* parent = nullptr);

  // The adapter's state after a state change: open on pChannel at pBitrate (its caption), or closed.
  void SetOpen(bool pOpen, const QString& pChannel, const QString& pBitrate);
  void InitStrings();
  // Shows a note about the channel that holds until the adapter is opened next ("takes effect at the next
  // CAN Init"): that opening takes it away.
  void ShowUntilOpen(const QString& pNote);

  bool IsOpen() const { return mOpen; }
  QString Channel() const { return mChannel; }
  QLabel* Label() const { return mLabel; }

 private:
  QStatusBar& mStatusBar;
  QLabel* mLabel = nullptr;
  bool mOpen = false;
  QString mChannel;
  QString mBitrate;
  QString mUntilOpen;  // ShowUntilOpen's note
};
