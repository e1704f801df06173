#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "can/CanMsg.h"

// What one switch mode selective brought: whether a request could not be sent, whether the node
// confirmed, and the other frames read while waiting for the confirmation.
//
// A babbling node, or the process data of the nodes on the bus, can put thousands of frames on the
// bus during the wait. Each of them is counted and the first kKeptFrames are kept for the caller; they
// are no failure of the switch: the monitor names the kept ones and sums up the rest, and a message box
// comes only when the confirmation did not.
class LssSelectiveResult {
 public:
  static constexpr int kKeptFrames = 16;
  static constexpr int kSingleReports = 3;

  // Index of the request that could not be sent (0 vendor ID .. 3 serial number), -1 when all went out.
  int failedRequest = -1;
  // Driver code of the failed request.
  uint32_t canErr = 0;
  // The confirmation (0x44 on 0x7E4) was read.
  bool answered = false;
  // Standard data frames other than the confirmation read during the wait, and the first of them.
  uint64_t foreignCount = 0;
  std::vector<CanMsg> foreignFrames;

  // Counts a wrong answer and keeps it while there is room.
  void AddForeign(const CanMsg& pMsg);
  bool Succeeded() const { return failedRequest < 0 && answered; }

  // The message boxes of the page: none after the confirmation, whatever else came (the other frames
  // are the monitor's then); else one, with a failed request's text, or the time-out text with its
  // reason and the number of other frames that came meanwhile.
  QStringList Reports() const;
  // The monitor's lines of the other frames: each kept frame with its text, then one summary of the
  // frames not kept.
  QStringList MonitorLines() const;
  // What the page says after the confirmation (with the number of other frames when there were any).
  QString SuccessText() const;
  // One wrong-answer text per foreign frame up to kSingleReports, then one summary for the rest (the
  // command line's warnings).
  QStringList ForeignReports() const;
  // Why the switch failed: the failed request's text or the time-out text; empty after success.
  QString FailureText() const;
  // A frame as the Linux CAN utilities write it: "7E4#4400000000000000".
  static QString FrameText(const CanMsg& pMsg);
};
