#pragma once

#include <atomic>
#include <cstdint>

#include "can/ICanFrameTap.h"

class PcanDriver;

// Watches the bus for SDO requests that another master sends to the node under calibration: a request
// frame (0x600 + node) that this program read rather than sent. Such a request can change or read the
// registers between a step's writes and measurements, so the step does not count. Registered with the
// driver for its lifetime; the bus thread calls frame().
class tForeignMasterWatch : public ICanFrameTap {
 public:
  tForeignMasterWatch(PcanDriver& pDriver, uint8_t pNode);
  ~tForeignMasterWatch() override;
  tForeignMasterWatch(const tForeignMasterWatch&) = delete;
  tForeignMasterWatch& operator=(const tForeignMasterWatch&) = delete;

  void frame(const CanMsg& msg, bool transmitted, time_point when) override;
  // Whether such a request was seen since the last call, and forgets it.
  bool takeSeen() { return mSeen.exchange(false); }

 private:
  PcanDriver& mDriver;
  uint32_t mRequestId;
  std::atomic<bool> mSeen{false};
};
