#pragma once

#include <QCanBusFrame>

#include "can/CanMsg.h"

// The driver record and Qt's frame, both ways: shared by the driver library's Qt channel and the bus server.

// A Qt frame of a record (a remote request carries its length, no data).
QCanBusFrame FrameOfCanMsg(const CanMsg& msg);
// The record of a received Qt frame; false for invalid and error frames, which are not handed on.
bool CanMsgOfFrame(const QCanBusFrame& frame, CanMsg& msg);
