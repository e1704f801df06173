#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QStatusBar;

// Keeps the status bar's messages whole: a message wider than the room left beside the permanent texts is
// shown shortened with "…", its whole text stays in the status bar's tool tip and goes to the monitor
// pane through pAppend. A shortened message stands for kShortenedMs (the longest time a message is shown
// for), then the tool tip and the monitor still hold it.
class TStatusTextFit : public QObject {
 public:
  static constexpr int kShortenedMs = 15000;
  // A status-bar property: while true, a shortened message does not go to the monitor (progress texts
  // that change many times a second).
  static constexpr const char* kTransient = "statusTextTransient";

  TStatusTextFit(QStatusBar& pStatusBar, std::function<void(const QString&)> pAppend,
                 QObject* pParent = nullptr);

  // The width a message has in the status bar now.
  int Room() const;

 private:
  void Changed(const QString& pText);

  QStatusBar& mStatusBar;
  std::function<void(const QString&)> mAppend;
  bool mShortening = false;
};
