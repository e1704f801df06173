#pragma once

#include <QList>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "SimBusFixture.h"
#include "common/ScriptedPrompter.h"
#include "common/eSendaro.h"
#include "device/AccessCodes.h"
#include "device/tCANopenDMU.h"
#include "sim/SimCanOpenNode.h"
#include "sim/Simulation.h"

// Records every frame on the simulated bus, whoever sends it. The bus runs on the bus thread: frames
// arrive there, and onFrame (when set) is called there; look at them through seen() or inside OnSim.
class FrameSpy : public sim::SimEndpoint {
 public:
  explicit FrameSpy(sim::SimBus& bus) : mBus(bus) { mBus.attach(this); }
  ~FrameSpy() override { mBus.detach(this); }
  void receive(const CanMsg& msg) override {
    mFrames.push_back(msg);
    if (onFrame) onFrame(msg);
  }
  std::function<void(const CanMsg&)> onFrame;

  // The frames so far, taken under the bus's lock.
  std::vector<CanMsg> seen() const {
    std::lock_guard lock(mBus.mutex());
    return mFrames;
  }
  // Requests the master sent to node (0x600 + node).
  std::vector<CanMsg> requestsTo(uint8_t node) const {
    std::lock_guard lock(mBus.mutex());
    std::vector<CanMsg> out;
    for (const CanMsg& m : mFrames)
      if (m.Id == 0x600u + node) out.push_back(m);
    return out;
  }
  void clear() {
    std::lock_guard lock(mBus.mutex());
    mFrames.clear();
  }

  std::vector<CanMsg> mFrames;

 private:
  sim::SimBus& mBus;
};

inline uint16_t IndexOf(const CanMsg& m) {
  return uint16_t(m.Data[1] | m.Data[2] << 8);
}
inline uint32_t DataOf(const CanMsg& m) {
  return uint32_t(m.Data[4]) | uint32_t(m.Data[5]) << 8 | uint32_t(m.Data[6]) << 16 |
         uint32_t(m.Data[7]) << 24;
}
inline uint32_t FloatBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
inline uint32_t Name(const char n[5]) {
  return AccessCodes::pack(n[0], n[1], n[2], n[3]);
}

// The device object with its cached fields reachable, so that an accessor can be tried on a type,
// unit and decimal position without a full connect.
class TestDMU : public tCANopenDMU {
 public:
  void set(tDMUType type, uint8_t node, uint8_t unit = 1, uint8_t decimals = 0,
           const QString& revision = {}) {
    FDMUType = type;
    mNodeID = node;
    // As after a connect that identified the node and read every value.
    mIdentifiedNode = node;
    mIdentifiedType = type;
    mFieldsRead = ~0u;
    FPhysicalUnitIndex = unit;
    FDecimalDigits = decimals;
    FRevisionNumber = revision;
  }
  void setSpanInBar(double start, double end) {
    FSpanStartInBar = start;
    FSpanEndInBar = end;
  }
};

// A simulated node that answers the downloads to the objects in mOddWrites with data bytes that are not
// zero (an answer that does not confirm the write).
class OddAnswerNode : public sim::SimCanOpenNode {
 public:
  using SimCanOpenNode::SimCanOpenNode;
  QList<uint32_t> mOddWrites;  // index << 8 | subindex
  // Sees each request to this node first (on the bus thread); true: taken, the node does nothing more.
  std::function<bool(const CanMsg&)> mOnRequest;
  static uint32_t key(uint16_t index, uint8_t sub) { return uint32_t(index) << 8 | sub; }
  // Answers the request msg with the SDO abort code.
  void abort(const CanMsg& msg, uint32_t code) { sendAbort(IndexOf(msg), msg.Data[3], code); }

 protected:
  bool handleFrame(const CanMsg& msg) override {
    if (mOnRequest && msg.Id == 0x600u + nodeId() && mOnRequest(msg)) return true;
    if (msg.Id != 0x600u + nodeId() || (msg.Data[0] & 0xE0) != 0x20) return false;
    if (!mOddWrites.contains(key(IndexOf(msg), msg.Data[3]))) return false;
    CanMsg a;
    a.Id = 0x580u + nodeId();
    a.Len = 8;
    a.Data[0] = 0x60;
    a.Data[1] = msg.Data[1];
    a.Data[2] = msg.Data[2];
    a.Data[3] = msg.Data[3];
    a.Data[4] = 0x01;
    sendFrame(a);
    return true;
  }
};

// Opens the simulated bus and builds transmitters by hand on it: objects as the device model expects
// them for the chosen type, each adjustable per test.
class DeviceBusFixture : public SimBusFixture {
 protected:
  void SetUp() override { mDMU.mTimeout = 30; }
  void TearDown() override {
    mSpy.reset();
    OnSim([this] { mNodes.clear(); });
    SimBusFixture::TearDown();
  }

  // The bus with only hand-built nodes (a foreign node far away keeps the list non-empty).
  void openHandBus() {
    openBus(QStringLiteral("126=FOREIGN"));
    mSpy = std::make_unique<FrameSpy>(sim::Simulation::instance().bus());
  }
  void openDevices(const QString& devices) {
    openBus(devices);
    mSpy = std::make_unique<FrameSpy>(sim::Simulation::instance().bus());
  }

  // The node is built and set up under the bus's lock: the bus thread reaches it once it is attached.
  // Changes to it afterwards go through OnSim as well.
  OddAnswerNode& addNode(uint8_t id, uint32_t vendor, const char* name) {
    return *OnSim([&](sim::Simulation& simulation) {
      auto node = std::make_unique<OddAnswerNode>(simulation.bus(), id);
      node->setIdentity(vendor, 4711, 0x00020000, 100000 + id);
      if (name)
        node->setDeviceName(name);
      else
        node->remove(0x1008, 0);
      mNodes.push_back(std::move(node));
      return mNodes.back().get();
    });
  }

  // The objects a connect reads from a TX-B family device: bar, range floats, decimals.
  OddAnswerNode& addTXB(uint8_t id, uint32_t vendor = kVendorIdORNA, const char* name = "TXB0") {
    return *OnSim([&] {
      OddAnswerNode& n = addNode(id, vendor, name);
      n.define(0x6131, 1, 0x004E0000);
      n.define(0x6132, 1, 0, 1);
      n.define(0x6148, 1, FloatBits(0.0f));
      n.define(0x6149, 1, FloatBits(10.0f));
      n.define(0x2302, 0, 0, 1);
      n.define(0x1800, 2, 254, 1);
      n.define(0x1800, 5, 100, 2);
      n.define(0x2330, 0, 0, 1);
      n.define(0x6130, 1, FloatBits(2.5f));
      return &n;
    });
  }

  // The objects of a TX-A of the given revision (0xMMMMmmmm), three decimals, 0..16 bar.
  OddAnswerNode& addTXA(uint8_t id, uint32_t revision) {
    return *OnSim([&] {
      OddAnswerNode& n = addNode(id, kVendorIdORNA, "TXA0");
      n.setValue(0x1018, 3, revision);
      n.define(0x6131, 1, 0x004E0000);
      n.define(0x6132, 1, 3, 1);
      n.define(0x9148, 1, 0);
      n.define(0x9149, 1, 16000);
      n.define(0x2302, 0, 0x80, 1);
      n.define(0x2001, 0, 0x80, 1);
      n.define(0x61A0, 1, 100, 1);
      n.define(0x61A1, 1, FloatBits(2.5f));
      n.define(0x1800, 2, 254, 1);
      n.define(0x1800, 5, 1000, 2);
      n.define(0x9130, 1, 12345);
      n.define(0x9130, 2, 2250);
      return &n;
    });
  }

  TestDMU mDMU;
  ScriptedPrompter mPrompter;
  std::unique_ptr<FrameSpy> mSpy;
  std::vector<std::unique_ptr<OddAnswerNode>> mNodes;
};
