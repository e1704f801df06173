/*
 * Simulates a transmitter that ignores SDO requests until a four-character key has been read in,
 * then behaves as a CANopen node until the next reset. The constructor fills the object dictionary
 * and memory; handleOtherFrame tracks the key and decides which requests go on to normal handling.
 */
#include "sim/transmitters/SimJ1939.h"

#include "device/AccessCodes.h"

namespace sim {

const SimJ1939::Variant SimJ1939::kCRV = {"CRVJ1939", "CRVJ", 0x000002E5, 2501};
const SimJ1939::Variant SimJ1939::k6400 = {"6400J1939", "64J1", 0x000003C9, 6401};

namespace {

SimTransmitter::Layout j1939Layout() {
  SimTransmitter::Layout l;
  l.nodeId = 0x81;
  l.bitRate = 0x82;
  return l;
}

}  // namespace

SimJ1939::SimJ1939(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, const Variant& variant)
    : SimTransmitter(bus, nodeId, setup, j1939Layout()), mVariant(variant) {
  setIdentity(variant.vendor, variant.product, setup.revision, setup.serial);
  setDeviceName(variant.deviceName);
  define(0x100A, 0, versionText(setup.revision), 4, Access::Const);
  putText(kPrimary, 0x03, variant.deviceName, 4);
  // The same identity is written to memory, so reads through 0x20FF agree with it.
  putCells(kPrimary, 0x10, 4, variant.vendor);
  putCells(kPrimary, 0x14, 4, variant.product);
  putCells(kPrimary, 0x18, 4, setup.serial);
  defineStored(0x1800, 2, 1, 0x8A, 254);
  defineStored(0x1800, 5, 2, 0x8B, 100);
  defineStored(0x1017, 0, 2, 0x86, 0);
  // Computed at each read, so it follows the current pressure; 0x2080 gives the same value times
  // 16.
  define(0x6130, 1, 0, 4, Access::ReadOnly).onRead = [this] { return uint32_t(fieldValueDigits()); };
  define(0x2080, 0, 0, 4, Access::ReadOnly).onRead = [this] { return uint32_t(fieldValueDigits()) * 16u; };
  // Only the last key character needs an object, because the first three reads go unanswered.
  define(0x2000, uint8_t(AccessCodes::kJ1939ServiceKey[3]), 1, 1, Access::ReadOnly);
  defineMemoryObject(0x20FF, kPrimary, 0);
}

bool SimJ1939::handleOtherFrame(const CanMsg& msg) {
  if (mServiceMode || msg.MsgType != MSGTYPE_STANDARD || msg.Id != 0x600u + nodeId()) return false;
  // J1939 mode: SDO requests are only watched for the service key.
  const bool keyRead = msg.Data[0] == 0x40 && msg.Data[1] == 0x00 && msg.Data[2] == 0x20;
  if (keyRead && msg.Data[3] == uint8_t(AccessCodes::kJ1939ServiceKey[mKeyPosition])) {
    if (++mKeyPosition == 4) {
      mServiceMode = true;
      mKeyPosition = 0;
      return false;  // the fourth read is answered in service mode
    }
  } else {
    // A wrong character may itself begin the key: with a key ABCD, the reads A B A B C D still
    // succeed.
    mKeyPosition = keyRead && msg.Data[3] == uint8_t(AccessCodes::kJ1939ServiceKey[0]) ? 1 : 0;
  }
  return true;
}

void SimJ1939::onReset(bool) {
  mServiceMode = false;
  mKeyPosition = 0;
}

}  // namespace sim
