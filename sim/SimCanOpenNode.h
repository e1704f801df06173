#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

#include "sim/SimBootloader.h"
#include "sim/SimBus.h"
#include "sim/SimErrorControl.h"
#include "sim/SimFaults.h"

namespace sim {

// A simulated CANopen node: NMT states and commands, an expedited SDO server over an object
// dictionary, the identity object, parameter storage ("save"/"load" signatures) and the reset
// behaviour (stored parameters survive, unstored ones do not; node-ID and bit-rate changes take
// effect at the next reset). Transmitter types derive from it and add their objects.
class SimCanOpenNode : public SimEndpoint {
 public:
  enum class Access { ReadOnly, WriteOnly, ReadWrite, Const };
  enum class NmtState : uint8_t { Initialising = 0, Stopped = 4, Operational = 5, PreOperational = 127 };

  struct Object {
    uint32_t value = 0;
    uint8_t size = 4;  // 1, 2 or 4 bytes in an upload answer
    Access access = Access::ReadWrite;
    bool parameter = false;  // kept by "save", set back to factory by "load"
    uint32_t factory = 0;
    // Computed value of an upload (instead of value).
    std::function<uint32_t()> onRead;
    // Handles a download; returns an abort code or 0. Without it the value is stored.
    std::function<uint32_t(uint32_t data)> onWrite;
  };

  static constexpr uint32_t kAbortNoObject = 0x06020000;
  static constexpr uint32_t kAbortNoSubindex = 0x06090011;
  static constexpr uint32_t kAbortReadOnly = 0x06010002;
  static constexpr uint32_t kAbortWriteOnly = 0x06010001;
  static constexpr uint32_t kAbortCommand = 0x05040001;
  static constexpr uint32_t kAbortNotStored = 0x08000020;
  static constexpr uint32_t kAbortRange = 0x06090030;
  static constexpr uint32_t kAbortGeneral = 0x08000000;

  SimCanOpenNode(SimBus& bus, uint8_t nodeId, uint8_t bitRateIndex = 3);
  ~SimCanOpenNode() override;

  // Type name as the DEVICES list spells it ("TXB", "FOREIGN", ...).
  virtual QString typeName() const { return QStringLiteral("NODE"); }

  void receive(const CanMsg& msg) override;
  void poll() override;
  std::optional<std::chrono::steady_clock::time_point> nextDue() const override;

  // Object dictionary.
  Object& define(uint16_t index, uint8_t sub, uint32_t value, uint8_t size = 4,
                 Access access = Access::ReadWrite, bool parameter = false);
  void remove(uint16_t index, uint8_t sub);
  Object* find(uint16_t index, uint8_t sub);
  uint32_t value(uint16_t index, uint8_t sub) const;
  void setValue(uint16_t index, uint8_t sub, uint32_t value);
  bool hasIndex(uint16_t index) const;

  // Identity (0x1018) and device name (0x1008, four characters as one 32-bit value).
  void setIdentity(uint32_t vendor, uint32_t product, uint32_t revision, uint32_t serial);
  void setDeviceName(const char name[4]);

  uint8_t nodeId() const { return mNodeId; }
  uint8_t bitRateIndex() const { return mBitRateIndex; }
  NmtState nmtState() const { return mState; }
  // Node ID and bit-rate index that the next reset applies.
  void setPendingNodeId(uint8_t id) { mPendingNodeId = id; }
  void setPendingBitRateIndex(uint8_t index) { mPendingBitRateIndex = index; }
  uint8_t pendingNodeId() const { return mPendingNodeId; }
  uint8_t pendingBitRateIndex() const { return mPendingBitRateIndex; }
  // Runs at another bit-rate index from now on (LSS "activate bit timing"); the next reset still takes
  // the pending one.
  void activateBitRateIndex(uint8_t index);

  // Parameter storage.
  void saveParameters();
  void restoreFactoryParameters();

  // Reset of the application (NMT reset node) or of the communication; a power cycle is a reset of
  // the application too. Sends the boot-up message.
  virtual void reset(bool application);
  void powerCycle() {
    onPowerLoss();
    reset(true);
  }

  SimFaults& faults() { return mFaults; }
  // The node's application speaks on the bus (not silenced, not in its bootloader).
  bool applicationRunning() const { return !mFaults.silent && !mBootloader.running(); }

  // The device's CAN bootloader. With its flag at 0xFF (written from the application as subindex 0xFF
  // of 0x20FF) the device starts it at its next reset and then answers only the bootloader's frames;
  // with the flag at 0x00 the application starts at the next power cycle.
  SimBootloader& bootloader() { return mBootloader; }

  // A control command of the bus server for this device, such as {"pressure", "2.5"}; returns the
  // answer line, or a null string when the device does not know the command.
  virtual QString control(const QStringList& words) {
    (void)words;
    return QString();
  }

  // Sends a frame from this node (the faults for answers are applied by sendSdoAnswer).
  void sendFrame(const CanMsg& msg);

  // Applies an option of the DEVICES list that every node understands (silent, abort=, late=,
  // foreign=, noise, babble, bitrate=); false when the key is not one of them.
  bool applyCommonOption(const QString& key, const QString& value);

 protected:
  // Lets a derived node take a frame before the CANopen handling (bootloader, LSS, PDO requests).
  virtual bool handleFrame(const CanMsg&) { return false; }
  // Called after the parameters were reloaded at a reset, before the boot-up message.
  virtual void onReset(bool) {}
  // Called when the power goes, before the reset of a power cycle: what the device keeps only in its
  // working memory is lost.
  virtual void onPowerLoss() {}
  // The SDO answer after the faults: late, foreign copy, noise.
  void sendSdoAnswer(const CanMsg& answer);
  void sendAbort(uint16_t index, uint8_t sub, uint32_t code);

  SimBus& mBus;

 private:
  static uint32_t key(uint16_t index, uint8_t sub) { return uint32_t(index) << 8 | sub; }
  void handleNmt(const CanMsg& msg);
  void handleSdo(const CanMsg& msg);
  // Heartbeat period from 0x1017 (0 when the node has none or cannot send now).
  uint16_t heartbeatPeriod() const;

  uint8_t mNodeId;
  uint8_t mPendingNodeId;
  uint8_t mBitRateIndex;
  uint8_t mPendingBitRateIndex;
  NmtState mState = NmtState::PreOperational;
  std::map<uint32_t, Object> mObjects;
  std::map<uint32_t, uint32_t> mStored;  // saved parameter values
  SimFaults mFaults;
  SimErrorControl mErrorControl;
  SimBootloader mBootloader{
      [this](const CanMsg& m, std::chrono::microseconds d) { mBus.sendDelayed(this, m, d); }};
};

// Bit rate in bit/s of a bit-rate index (0 = 1 Mbit/s .. 7 = 20 kbit/s).
uint32_t SimBitRateOfIndex(uint8_t index);

}  // namespace sim
