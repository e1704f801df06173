#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "can/CanMsg.h"

// One frame filter in candump's notation: ID:MASK passes a frame whose identifier (with the flags 0x80000000
// for a 29-bit identifier and 0x40000000 for a remote request) agrees with ID where MASK has ones; ID~MASK
// passes those that do not. An ID of eight hex digits stands for a 29-bit identifier.
struct CliFrameFilter {
  uint32_t id = 0;
  uint32_t mask = 0;
  bool inverted = false;

  bool passes(const CanMsg& pMsg) const;
  // "ID:MASK[,ID~MASK...]" (hexadecimal, up to eight digits each); a bad one raises CliUsageError.
  static QList<CliFrameFilter> ParseList(const QString& pText);
};
