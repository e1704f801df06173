#include "sim/transmitters/SimLssSlave.h"

#include "sim/SimCanOpenNode.h"

namespace sim {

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
        mConfigureNodeId(msg.Data[1]);
        answer(0x11, 0);
      } else {
        answer(0x11, 1);
      }
      break;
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
