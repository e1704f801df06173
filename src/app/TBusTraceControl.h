#pragma once

#include <QObject>
#include <functional>

#include "can/BusTrace.h"

class IPrompter;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;

// The menu entry "Record bus trace..." of the Extras menu and the recording behind it: a click asks
// for a file and starts recording every frame of the adapter in candump format; a click while
// recording stops it. The status bar says where the trace goes while it runs.
class TBusTraceControl : public QObject {
  Q_OBJECT
 public:
  // channel: the channel text the adapter opens, for the interface name in the trace.
  TBusTraceControl(QMenu& extrasMenu, QStatusBar& statusBar, IPrompter& prompter,
                   std::function<QString()> channel, QObject* parent = nullptr);
  ~TBusTraceControl() override;

  void InitStrings();
  void MainMenuExtrasBusTraceClick();
  // Starts recording to the file (the command line's --trace); false after an error box.
  bool Start(const QString& fileName);
  // Stops recording and says where the trace is, or why it is incomplete.
  void Stop();
  bool Recording() const { return mTrace.recording(); }

  QAction* MainMenuExtrasBusTrace = nullptr;

 private:
  void ShowState();

  IPrompter& mPrompter;
  std::function<QString()> mChannel;
  QLabel* mStatusLabel = nullptr;
  BusTrace mTrace;
};
