#pragma once

#include <QObject>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "firmware/BootloaderOutput.h"

// Carries the output of the firmware operations to the shared memo and progress bars of the firmware
// pages, from whichever thread reports. On the GUI thread it shows at once; from a job it collects lines
// and the latest progress and hands them over in batches: at most one batch waits for the GUI thread, and
// a batch with progress only leaves at most once per interval, so that a programming pass (one progress
// step per 8-byte block) does not flood the window.
class TBootloaderFeed : public QObject {
 public:
  struct Sink {
    std::function<void(const QStringList& pLines)> lines;  // memo lines, stamped where they have a stamp
    std::function<void(int pMin, int pMax, int pPosition)> progress;
  };
  static constexpr std::chrono::milliseconds kInterval{20};

  explicit TBootloaderFeed(Sink pSink, QObject* parent = nullptr);

  // An output whose members may be called from any thread.
  tBootloaderOutput output();
  // Shows what waits (GUI thread); a job's completion calls it, so that its last lines show at once.
  void flush();

 private:
  void add(const QStringList& pLines, const std::optional<std::array<int, 3>>& pProgress);

  Sink mSink;
  std::mutex mMutex;
  QStringList mLines;
  std::optional<std::array<int, 3>> mProgress;
  bool mQueued = false;
  std::chrono::steady_clock::time_point mLastPost;
};
