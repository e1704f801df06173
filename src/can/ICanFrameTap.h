#pragma once

#include <chrono>

#include "can/CanMsg.h"

// Sees every frame that passes the driver: each frame sent successfully and each frame read,
// whether the reader wanted it or threw it away. Registered with PcanDriver::addTap.
class ICanFrameTap {
 public:
  using time_point = std::chrono::system_clock::time_point;

  virtual ~ICanFrameTap() = default;
  virtual void frame(const CanMsg& msg, bool transmitted, time_point when) = 0;
};
