#pragma once

#include <QString>

#include "can/CanMsg.h"
#include "can/ICanFrameTap.h"

// Says in words what a frame means for the live monitor, in the current language: NMT, SYNC,
// emergency, SDO request and answer (index, subindex, value or abort text), heartbeat and boot-up,
// node guarding, PDOs, LSS and the bootloader's 29-bit frames. Other frames get no description.
class CanFrameDecoder {
 public:
  static QString Describe(const CanMsg& msg);
  // One monitor line: local time with milliseconds, Tx or Rx, identifier, [length], data bytes and
  // the description, such as
  // "12:00:01.123 Tx 605 [8] 40 18 10 01 00 00 00 00  SDO read request, node 5: 1018/01".
  static QString MonitorLine(const CanMsg& msg, bool transmitted, ICanFrameTap::time_point when);
};
