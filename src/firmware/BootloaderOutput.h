#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Where the firmware operations report to: the result memo MemoResult of the page "Bootloader" and the
// progress bars (ProgressBar on that page, ProgressBarProgrammieren on the firmware update tab, which
// always show the same values). Any member may be left empty.
struct tBootloaderOutput {
  // One result line; its text begins with a blank, the memo puts the time stamp before it.
  std::function<void(const QString& pText)> memoLine;
  // The listing of a loaded image ("AAAA BB" per address), added without time stamps in one batch.
  std::function<void(const QStringList& pLines)> listing;
  // Minimum, maximum and position of both progress bars.
  std::function<void(int pMin, int pMax, int pPosition)> progress;

  void line(const QString& pText) const {
    if (memoLine) memoLine(pText);
  }
  void setProgress(int pMin, int pMax, int pPosition) const {
    if (progress) progress(pMin, pMax, pPosition);
  }
};

// The time stamp of every memo line: the local date and time in the system's short-date and
// long-time format.
QString MemoTimeStamp();
