#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

#include "can/CanMsg.h"

// The frame notation of the Linux CAN utilities (cansend, candump logs): "123#1122" a data frame with an
// 11-bit identifier of three hex digits, "12345678#..." one with a 29-bit identifier of eight, "123#R" or
// "123#R4" a remote request (with its data length), the data up to eight bytes as hex pairs, optionally
// separated by dots ("123#11.22"). CAN FD ("##") is not taken.
class CanFrameText {
 public:
  static std::optional<CanMsg> Parse(QStringView pText);
  // The notation of a frame, as a candump log writes it.
  static QByteArray Format(const CanMsg& pMsg);
};
