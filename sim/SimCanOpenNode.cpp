/*
 * Acts as one CANopen node on the simulated bus, answering NMT commands, error control and
 * expedited SDO requests from an object dictionary kept in a map. The bus hands frames to
 * receive() and gives the node its turn in poll(); SDO requests run through handleSdo() to the
 * dictionary, and answers and aborts leave through sendSdoAnswer(), where the configured faults
 * shape them. Saved values are kept apart from the working ones: reset() copies them back, takes
 * over the pending node ID and bit rate, and announces the node with a boot-up frame.
 */
#include "sim/SimCanOpenNode.h"

#include "can/BitTiming.h"

namespace sim {

uint32_t SimBitRateOfIndex(uint8_t index) {
  return BitRateOfTiming(BitTimingOfIndex(index));
}

SimCanOpenNode::SimCanOpenNode(SimBus& bus, uint8_t nodeId, uint8_t bitRateIndex)
    : mBus(bus),
      mNodeId(nodeId),
      mPendingNodeId(nodeId),
      mBitRateIndex(bitRateIndex),
      mPendingBitRateIndex(bitRateIndex) {
  setBitRate(SimBitRateOfIndex(bitRateIndex));
  define(0x1000, 0, 0x00000194, 4, Access::Const);  // device type: profile 404
  define(0x1001, 0, 0, 1, Access::ReadOnly);        // error register
  define(0x1008, 0, 0, 4, Access::Const);
  // The data must spell "save" with its first character in the lowest byte (73 61 76 65 on the
  // bus); any other value is aborted and stores nothing. The handler is set after define(), which
  // clears both callbacks.
  define(0x1010, 1, 0x00000001, 4, Access::ReadWrite).onWrite = [this](uint32_t data) -> uint32_t {
    if (data != 0x65766173) return kAbortNotStored;
    saveParameters();
    return 0;
  };
  define(0x1011, 1, 0x00000001, 4, Access::ReadWrite).onWrite = [this](uint32_t data) -> uint32_t {
    if (data != 0x64616F6C) return kAbortNotStored;
    restoreFactoryParameters();
    return 0;
  };
  define(0x1018, 0, 4, 1, Access::Const);
  define(0x1018, 1, 0, 4, Access::Const);
  define(0x1018, 2, 0, 4, Access::Const);
  define(0x1018, 3, 0, 4, Access::Const);
  define(0x1018, 4, 0, 4, Access::Const);
  // Attached last, so that the bus never sees the node without its basic objects.
  mBus.attach(this);
}

SimCanOpenNode::~SimCanOpenNode() {
  mBus.detach(this);
}

// Defining an existing object again overwrites it in place and drops its callbacks. The returned
// reference stays valid until the object is removed, since map elements do not move.
SimCanOpenNode::Object& SimCanOpenNode::define(uint16_t index, uint8_t sub, uint32_t value, uint8_t size,
                                               Access access, bool parameter) {
  Object& o = mObjects[key(index, sub)];
  o.value = value;
  o.factory = value;
  o.size = size;
  o.access = access;
  o.parameter = parameter;
  o.onRead = nullptr;
  o.onWrite = nullptr;
  return o;
}

void SimCanOpenNode::remove(uint16_t index, uint8_t sub) {
  mObjects.erase(key(index, sub));
}

SimCanOpenNode::Object* SimCanOpenNode::find(uint16_t index, uint8_t sub) {
  auto it = mObjects.find(key(index, sub));
  return it == mObjects.end() ? nullptr : &it->second;
}

// A missing object reads as 0, which heartbeatPeriod() relies on for nodes without 0x1017.
uint32_t SimCanOpenNode::value(uint16_t index, uint8_t sub) const {
  auto it = mObjects.find(key(index, sub));
  if (it == mObjects.end()) return 0;
  return it->second.onRead ? it->second.onRead() : it->second.value;
}

void SimCanOpenNode::setValue(uint16_t index, uint8_t sub, uint32_t value) {
  if (Object* o = find(index, sub)) o->value = value;
}

// Keys hold the index above the subindex (0x1018 sub 2 is 0x101802), so the first key at or after
// subindex 0 belongs to this index if the index has any object.
bool SimCanOpenNode::hasIndex(uint16_t index) const {
  auto it = mObjects.lower_bound(key(index, 0));
  return it != mObjects.end() && (it->first >> 8) == index;
}

void SimCanOpenNode::setIdentity(uint32_t vendor, uint32_t product, uint32_t revision, uint32_t serial) {
  setValue(0x1018, 1, vendor);
  setValue(0x1018, 2, product);
  setValue(0x1018, 3, revision);
  setValue(0x1018, 4, serial);
}

// Takes exactly four characters, no terminator needed, the first in the lowest byte: "ABCD"
// becomes 0x44434241. The uint8_t casts keep a negative char from spilling into the higher bytes.
void SimCanOpenNode::setDeviceName(const char name[4]) {
  const uint32_t v = uint8_t(name[0]) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
                     uint32_t(uint8_t(name[3])) << 24;
  define(0x1008, 0, v, 4, Access::Const);
}

void SimCanOpenNode::saveParameters() {
  for (auto& [k, o] : mObjects)
    if (o.parameter) mStored[k] = o.value;
}

// Only the saved copies go; the working values stay as they are until reset() finds nothing stored
// and falls back to the factory values.
void SimCanOpenNode::restoreFactoryParameters() {
  mStored.clear();
}

void SimCanOpenNode::reset(bool application) {
  // When the bootloader starts, nothing below runs: the parameters are not reloaded, and a pending
  // node ID or bit rate keeps waiting.
  if (application && mBootloader.start()) return;  // the bootloader sends no boot-up message
  // A reset of the application reloads every stored parameter, a reset of the communication those of
  // the communication area (0x1000..0x1FFF).
  for (auto& [k, o] : mObjects) {
    if (!o.parameter) continue;
    const uint16_t index = uint16_t(k >> 8);
    if (!application && (index < 0x1000 || index > 0x1FFF)) continue;
    auto it = mStored.find(k);
    // Written directly, without calling onWrite; a derived node can bring dependent state up to
    // date in onReset().
    o.value = it == mStored.end() ? o.factory : it->second;
  }
  mErrorControl.restart();
  // Applied before the boot-up frame, which must already carry the new node ID and go out at the
  // new bit rate: node 5 sends 0x705.
  mNodeId = mPendingNodeId;
  mBitRateIndex = mPendingBitRateIndex;
  setBitRate(SimBitRateOfIndex(mBitRateIndex));
  onReset(application);
  mState = NmtState::PreOperational;
  CanMsg bootUp;
  bootUp.Id = 0x700u + mNodeId;
  bootUp.Len = 1;
  sendFrame(bootUp);
}

void SimCanOpenNode::activateBitRateIndex(uint8_t index) {
  mBitRateIndex = index;
  setBitRate(SimBitRateOfIndex(index));
}

void SimCanOpenNode::sendFrame(const CanMsg& msg) {
  mBus.send(this, msg);
}

// The order decides who gets a frame: a running bootloader takes everything, then the derived
// node, then error control, which comes before the type check so that it also sees remote frames.
// A stopped node ignores SDO requests but still obeys NMT commands.
void SimCanOpenNode::receive(const CanMsg& msg) {
  if (mFaults.silent) return;
  if (mBootloader.running()) return mBootloader.receive(msg);
  if (handleFrame(msg)) return;
  if (mErrorControl.guard(msg, mNodeId, uint8_t(mState), [this](const CanMsg& m) { sendFrame(m); })) return;
  if (msg.MsgType != MSGTYPE_STANDARD) return;
  if (msg.Id == 0x000) {
    handleNmt(msg);
  } else if (msg.Id == 0x600u + mNodeId && mState != NmtState::Stopped) {
    handleSdo(msg);
  }
}

void SimCanOpenNode::poll() {
  mErrorControl.poll(heartbeatPeriod(), mNodeId, uint8_t(mState), [this](const CanMsg& m) { sendFrame(m); });
  // One babble frame at a time: without the pending check, each poll would add another frame to a
  // busy bus.
  if (!mFaults.babble || mBus.hasPending(this)) return;
  CanMsg m;
  m.Id = mFaults.babbleId;
  m.Len = 8;
  mBus.send(this, m);
}

uint16_t SimCanOpenNode::heartbeatPeriod() const {
  if (!applicationRunning()) return 0;
  return uint16_t(value(0x1017, 0));
}

// Covers error control only; a babbling node is not reported here, and
// SimBusServer::schedulePump() looks for it itself.
std::optional<std::chrono::steady_clock::time_point> SimCanOpenNode::nextDue() const {
  return mErrorControl.nextDue(heartbeatPeriod());
}

void SimCanOpenNode::handleNmt(const CanMsg& msg) {
  // Node ID 0 addresses every node: 81 00 resets them all, 81 05 only node 5.
  if (msg.Len < 2 || (msg.Data[1] != 0 && msg.Data[1] != mNodeId)) return;
  switch (msg.Data[0]) {
    case 0x01:
      mState = NmtState::Operational;
      break;
    case 0x02:
      mState = NmtState::Stopped;
      break;
    case 0x80:
      mState = NmtState::PreOperational;
      break;
    case 0x81:
      reset(true);
      break;
    case 0x82:
      reset(false);
      break;
    default:
      break;
  }
}

void SimCanOpenNode::sendAbort(uint16_t index, uint8_t sub, uint32_t code) {
  CanMsg a;
  a.Id = 0x580u + mNodeId;
  a.Len = 8;
  a.Data[0] = 0x80;
  a.Data[1] = index & 0xFF;
  a.Data[2] = index >> 8;
  a.Data[3] = sub;
  for (int i = 0; i < 4; ++i) a.Data[4 + i] = (code >> (8 * i)) & 0xFF;
  sendSdoAnswer(a);
}

// Every SDO answer, aborts included, passes here. The disturbing frames are handed to the bus
// before the real answer and with the same delay, so a client has to skip them by frame type and
// identifier.
void SimCanOpenNode::sendSdoAnswer(const CanMsg& answer) {
  const auto delay = std::chrono::milliseconds(mFaults.lateMs);
  auto out = [&](const CanMsg& m) {
    if (delay.count() > 0)
      mBus.sendDelayed(this, m, delay);
    else
      mBus.send(this, m);
  };
  if (mFaults.noise) {
    CanMsg remote = answer;
    remote.MsgType = MSGTYPE_RTR;
    out(remote);
    CanMsg extended = answer;
    extended.MsgType = MSGTYPE_EXTENDED;
    out(extended);
  }
  if (mFaults.foreignNode) {
    CanMsg foreign = answer;
    foreign.Id = 0x580u + mFaults.foreignNode;
    foreign.Data[0] = 0x80;
    out(foreign);
  }
  out(answer);
}

void SimCanOpenNode::handleSdo(const CanMsg& msg) {
  const uint8_t cmd = msg.Data[0];
  if ((cmd & 0xE0) == 0x80) return;  // the client aborts a transfer: unconfirmed, never answered
  const uint16_t index = uint16_t(msg.Data[1] | msg.Data[2] << 8);
  const uint8_t sub = msg.Data[3];
  const uint32_t data = uint32_t(msg.Data[4]) | uint32_t(msg.Data[5]) << 8 | uint32_t(msg.Data[6]) << 16 |
                        uint32_t(msg.Data[7]) << 24;
  // Checked before the lookup, so that this fault refuses every request, even for objects that do
  // not exist.
  if (mFaults.abortCode) return sendAbort(index, sub, mFaults.abortCode);

  Object* o = find(index, sub);
  if (!o) return sendAbort(index, sub, hasIndex(index) ? kAbortNoSubindex : kAbortNoObject);

  CanMsg a;
  a.Id = 0x580u + mNodeId;
  a.Len = 8;
  a.Data[1] = msg.Data[1];
  a.Data[2] = msg.Data[2];
  a.Data[3] = sub;
  if (cmd == 0x40) {
    if (o->access == Access::WriteOnly) return sendAbort(index, sub, kAbortWriteOnly);
    const uint32_t v = o->onRead ? o->onRead() : o->value;
    a.Data[0] = o->size == 1 ? 0x4F : o->size == 2 ? 0x4B : o->size == 3 ? 0x47 : 0x43;
    for (int i = 0; i < o->size && i < 4; ++i) a.Data[4 + i] = (v >> (8 * i)) & 0xFF;
    return sendSdoAnswer(a);
  }
  if ((cmd & 0xE0) == 0x20 && (cmd & 0x02)) {  // expedited download, size indicated or not
    if (o->access == Access::ReadOnly || o->access == Access::Const)
      return sendAbort(index, sub, kAbortReadOnly);
    uint32_t value = data;
    if (cmd & 0x01) {
      // Bits 2 and 3 count the unused bytes: 0x2B gives n = 2 and the mask 0xFFFF, 0x2F gives n =
      // 1 and 0xFF. With all four bytes used the mask is skipped, as a shift by 32 is undefined.
      const int n = 4 - ((cmd >> 2) & 0x03);
      if (n < 4) value &= (1u << (8 * n)) - 1;
    }
    // A handler replaces the store: the value is kept only if the handler does so itself.
    if (o->onWrite) {
      if (const uint32_t abort = o->onWrite(value)) return sendAbort(index, sub, abort);
    } else {
      o->value = value;
    }
    // Reached only after an accepted write, so the node must have defined this object for the flag
    // to change.
    if (index == 0x20FF && sub == 0xFF) mBootloader.setFlag(uint8_t(value));
    a.Data[0] = 0x60;
    return sendSdoAnswer(a);
  }
  sendAbort(index, sub, kAbortCommand);
}

// Numbers are decimal unless they start with 0x. A value that does not parse throws
// std::invalid_argument, which RunSimControl() turns into an error line.
bool SimCanOpenNode::applyCommonOption(const QString& key, const QString& value) {
  bool ok = true;
  auto number = [&](const QString& v) -> uint32_t {
    return v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toUInt(&ok, 16)
                                                                  : v.toUInt(&ok, 10);
  };
  if (key == QLatin1String("silent")) {
    mFaults.silent = true;
  } else if (key == QLatin1String("abort")) {
    mFaults.abortCode = number(value);
  } else if (key == QLatin1String("late")) {
    mFaults.lateMs = number(value);
  } else if (key == QLatin1String("foreign")) {
    mFaults.foreignNode = uint8_t(number(value));
  } else if (key == QLatin1String("noise")) {
    mFaults.noise = true;
  } else if (key == QLatin1String("babble")) {
    mFaults.babble = true;
  } else if (mBootloader.applyOption(key, value)) {
  } else if (key == QLatin1String("bitrate")) {
    const uint32_t index = number(value);
    ok = ok && index < 8;
    // Both indexes are set, so that the next reset does not go back to the old bit rate.
    mBitRateIndex = mPendingBitRateIndex = uint8_t(index);
    setBitRate(SimBitRateOfIndex(mBitRateIndex));
  } else {
    return false;
  }
  if (!ok) throw std::invalid_argument(QStringLiteral("Bad value for %1: %2").arg(key, value).toStdString());
  return true;
}

}  // namespace sim
