/*
 * Latches a flag when a received, non-remote standard frame carries the node's SDO request
 * identifier; for node 5 that is 0x605.
 */
#include "calibration/ForeignMasterWatch.h"

#include "can/PcanDriver.h"

tForeignMasterWatch::tForeignMasterWatch(PcanDriver& pDriver, uint8_t pNode)
    : mDriver(pDriver), mRequestId(0x600u + pNode) {
  mDriver.addTap(this);
}

tForeignMasterWatch::~tForeignMasterWatch() {
  mDriver.removeTap(this);
}

void tForeignMasterWatch::frame(const CanMsg& msg, bool transmitted, time_point) {
  if (!transmitted && msg.MsgType == MSGTYPE_STANDARD && msg.Id == mRequestId) mSeen = true;
}
