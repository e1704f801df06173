#include "sim/transmitters/SimLssSlave.h"

#include "sim/SimCanOpenNode.h"

namespace sim {

namespace {

// Bit-rate index of an entry of the standard bit timing table (table 0): its entries 0..7 (1 Mbit/s,
// 800, 500, 250, 125, 100, 50 and 20 kbit/s) are the device's own indexes; 10 kbit/s (8) and automatic
// detection (9) are not supported.
constexpr uint8_t kStandardTable = 0;
constexpr uint8_t kStandardEntries = 8;

}  // namespace

uint32_t SimLssSlave::identity(int sub) const {
  return mNode.value(0x1018, uint8_t(sub));
}

void SimLssSlave::answer(uint8_t cs, uint32_t value) {
  CanMsg m;
  m.Id = 0x7E4;
  m.Len = 8;
  m.Data[0] = cs;
  for (int i = 0; i < 4; ++i) m.Data[1 + i] = uint8_t(value >> (8 * i));
  mNode.sendFrame(m);
}

void SimLssSlave::powerLoss() {
  mConfiguration = false;
  mSelectiveStep = 0;
  mPendingNodeId = kNone;
  mPendingBitRate = kNone;
}

bool SimLssSlave::handle(const CanMsg& msg) {
  if (msg.MsgType != MSGTYPE_STANDARD || msg.Id != 0x7E5 || msg.Len < 1) return false;
  const uint8_t cs = msg.Data[0];
  const uint32_t value = uint32_t(msg.Data[1]) | uint32_t(msg.Data[2]) << 8 | uint32_t(msg.Data[3]) << 16 |
                         uint32_t(msg.Data[4]) << 24;
  switch (cs) {
    case 0x04:  // switch mode global
      mConfiguration = msg.Data[1] == 1;
      mSelectiveStep = 0;
      break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43: {  // switch mode selective: vendor, product, revision, serial
      const int word = cs - 0x40;
      if (word == mSelectiveStep && value == identity(word + 1))
        ++mSelectiveStep;
      else
        mSelectiveStep = 0;
      if (mSelectiveStep == 4) {
        mSelectiveStep = 0;
        mConfiguration = true;
        answer(0x44);
      }
      break;
    }
    case 0x11:  // configure node ID
      if (!mConfiguration) break;
      if (msg.Data[1] >= 1 && msg.Data[1] <= 127) {
        mPendingNodeId = msg.Data[1];
        confirm(0x11, 0);
      } else {
        confirm(0x11, 1);  // node ID out of range
      }
      break;
    case 0x13:  // configure bit timing: table selector, table index
      if (!mConfiguration) break;
      if (msg.Data[1] == kStandardTable && msg.Data[2] < kStandardEntries) {
        mPendingBitRate = msg.Data[2];
        confirm(0x13, 0);
      } else {
        confirm(0x13, 1);  // bit rate or table not supported
      }
      break;
    case 0x15:  // activate bit timing: unconfirmed; the node runs at the configured bit rate from now on
      if (mConfiguration && mPendingBitRate != kNone) mNode.activateBitRateIndex(mPendingBitRate);
      break;
    case 0x17: {  // store configuration: the pending settings, else the ones in use
      if (!mConfiguration) break;
      const uint8_t id = mPendingNodeId != kNone ? mPendingNodeId : mNode.nodeId();
      const uint8_t rate = mPendingBitRate != kNone ? mPendingBitRate : mNode.bitRateIndex();
      confirm(0x17, mStore && mStore(id, rate) ? 0 : 1);
      break;
    }
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5D:  // inquire vendor, product, revision, serial
      if (mConfiguration) answer(cs, identity(cs - 0x5A + 1));
      break;
    case 0x5E:  // inquire node ID
      if (mConfiguration) answer(0x5E, mNode.nodeId());
      break;
    default:
      break;
  }
  return true;
}

}  // namespace sim
