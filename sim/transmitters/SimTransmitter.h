#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/SimCanOpenNode.h"
#include "sim/transmitters/SimLssSlave.h"

namespace sim {

// What a DEVICES entry says about one simulated transmitter (SimTransmitterOptions fills it).
struct SimTransmitterSetup {
  double spanStart = 0.0;      // range start in the device unit
  double spanEnd = 10.0;       // range end in the device unit
  uint8_t unitIndex = 1;       // index into the pressure table, or the force and mass table
  bool unitIsPressure = true;  // false: kg, N, t, kN
  int decimals = -1;           // decimal-point position of the integer and scaled objects; -1 = by range
  uint32_t revision = 0x00020000;
  uint32_t serial = 0;
  bool absolute = false;
  double pressureBar = 0.0;  // applied pressure
  double temperatureC = 22.5;
  // Calibration registers off their factory values: the signal span too wide by this many per cent and
  // the signal lowered by as many per cent of the span.
  double driftPercent = 0.0;
};

// A simulated pressure transmitter on one physical model:
//   applied pressure (bar) -> device unit -> field value (10000 at range start .. 60000 at range end,
//   moved by the active calibration registers) -> measured value in the device unit -> customer
//   adjustment (two-point scaling, then input offset) -> the pressure object with the type's coding.
// The device keeps two byte memories of 256 cells (the parameter EEPROM and the second memory: ISE or
// flash). Stored parameters live in cells: "save" writes them there, a reset reads them back, so an
// unstored change is lost at a reset and a direct memory write takes effect at the next reset. Node ID
// and bit rate are read from their cells at every reset.
class SimTransmitter : public SimCanOpenNode {
 public:
  enum Memory : int { kPrimary = 0, kSecondary = 1 };
  // How the customer adjustment (offset, scaling points) is kept in the primary memory.
  enum class AdjustCoding { None, BarE5Int32, UnitInt16, BarFloat, UnitFloat };
  // How the calibration registers are kept.
  enum class RegisterCoding { None, U16HighFirst, S16LowFirst, FloatLowFirst };

  // Cell addresses (0..255, -1 = the type has no such cell).
  struct Layout {
    int nodeId = -1;
    int bitRate = -1;
    AdjustCoding adjust = AdjustCoding::None;
    int offset = -1;
    int scale1 = -1;
    int scale2 = -1;
    RegisterCoding registers = RegisterCoding::None;
    Memory registerMemory = kSecondary;
    int zeroRegister = -1;  // ZS or KA
    int spanRegister = -1;  // FS or KB
  };

  static constexpr uint32_t kAbortLocalControl = 0x08000021;
  static constexpr uint32_t kAbortParameter = 0x06090030;

  // Factory calibration registers: the field value is exact with these.
  static constexpr int kFactoryZS = 20000;
  static constexpr int kFactoryFS = 20000;
  static constexpr float kFactoryKA = 4000.0f;
  static constexpr float kFactoryKB = 15.0f;

  double appliedPressureBar() const { return mAppliedBar; }
  void setAppliedPressureBar(double bar) { mAppliedBar = bar; }
  double temperatureC() const { return mTemperatureC; }
  void setTemperatureC(double celsius) { mTemperatureC = celsius; }

  const SimTransmitterSetup& setup() const { return mSetup; }
  int decimals() const { return mDecimals; }
  // Applied pressure in the device unit.
  double appliedInUnit() const;
  // Raw signal with the active registers (not clamped).
  double fieldValue() const;
  // Field value as the device reports it (0..65535).
  uint16_t fieldValueDigits() const;
  // Measured value in the device unit before and after the customer adjustment.
  double measuredInUnit() const;
  double pressureInUnit() const;
  // Customer adjustment as active now (device unit).
  double inputOffset() const { return mOffset; }
  double scalingStart() const { return mScaleA; }
  double scalingEnd() const { return mScaleB; }

  uint8_t memoryByte(int memory, int cell) const { return mMemory[memory][cell & 0xFF]; }
  void setMemoryByte(int memory, int cell, uint8_t value) { mMemory[memory][cell & 0xFF] = value; }

  // "pressure VALUE" (bar), "temperature VALUE" (degrees), "state".
  QString control(const QStringList& words) override;
  void reset(bool application) override;
  const SimLssSlave& lss() const { return mLss; }
  // The timer-driven transmit PDO (transmission type 254/255 with an event timer) while operational.
  void poll() override;
  std::optional<std::chrono::steady_clock::time_point> nextDue() const override;
  // The first transmit PDO as its mapping (0x1A00) lays it out: each mapped object's value, little-endian.
  CanMsg mappedPdo() const;

  // Called by the factory once the options are applied: writes node ID and bit rate into their cells
  // and starts the device from its memory.
  void finishSetup();

 protected:
  SimTransmitter(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, const Layout& layout);

  using Guard = std::function<uint32_t()>;  // an abort code, or 0 to go on

  // A parameter whose stored value lives in cells of the primary memory, little-endian.
  Object& defineStored(uint16_t index, uint8_t sub, uint8_t size, int cell, uint32_t factory,
                       Guard guard = nullptr);
  // An object that reads and writes cells directly (a write lasts without "save").
  Object& defineCells(uint16_t index, uint8_t sub, uint8_t size, int memory, int cell, bool writable,
                      Guard guard = nullptr);
  // The byte-wise memory object: subindex s reaches cell s - subOffset.
  void defineMemoryObject(uint16_t index, int memory, int subOffset, Guard writeGuard = nullptr);

  // Pressure-like values in the device unit, coded for the bus.
  using Encode = std::function<uint32_t(double)>;
  using Decode = std::function<double(uint32_t)>;
  void defineAdjustment(uint16_t offsetIndex, uint16_t scale1Index, uint16_t scale2Index, Encode encode,
                        Decode decode, Guard guard = nullptr);
  void defineAutozero(Guard guard = nullptr);

  // What the TX-B family and the M-7* share. The stored communication and PDO parameters of the user
  // block; the node-ID and bit-rate objects (0x2320, 0x2321) writing their cells, effective at the next
  // reset, behind guard; and the profile objects: pressure 0x6130/1, field value in sixteenths 0x2080,
  // range 0x6148/0x6149, unit 0x6131, decimal point 0x6132, customer adjustment and autozero.
  void defineStoredUserBlock();
  void defineCommunicationCells(Guard guard);
  void defineProfileObjects(Encode encode, Decode decode);

  // Writes little-endian values into cells.
  void putCells(int memory, int cell, int size, uint32_t value);
  uint32_t getCells(int memory, int cell, int size) const;
  void putText(int memory, int cell, const char* text, int size);

  // Loads the calibration registers from memory into the active set (reset, ISE reset).
  void activateRegisters();
  // The customer adjustment: neutral, stored into cells, loaded from cells.
  void storeAdjustment();
  void loadAdjustment();
  void writeNeutralAdjustment();

  // Unit code of the unit object 0x6131/1 (byte 2 or byte 1 of the value).
  uint32_t unitObjectValue(bool codeInByte1) const;
  // Four characters "MMmm" of a revision, first character in the lowest byte (0x1009, 0x100A).
  static uint32_t versionText(uint32_t revision);
  bool revisionAtLeast(uint32_t revision) const { return mSetup.revision >= revision; }
  // Auto-operational flag after a reset.
  virtual bool autoOperational() const { return false; }

  // The first transmit PDO on a remote request and on every n-th SYNC (types 1..240), while operational.
  bool handleFrame(const CanMsg& msg) override;
  virtual bool handleOtherFrame(const CanMsg&) { return false; }
  void onPowerLoss() override { mLss.powerLoss(); }
  uint8_t transmissionType() const { return uint8_t(value(0x1800, 2)); }

 private:
  struct Stored {
    uint16_t index;
    uint8_t sub;
    uint8_t size;
    int cell;
    uint32_t factory;
  };
  void saveToMemory();
  void restoreFactoryToMemory();
  // Loads the stored parameters (only those of the communication area 0x1000..0x1FFF for a reset of
  // the communication) from their cells.
  void loadFromMemory(bool communicationOnly = false);
  // Event timer of a timer-driven PDO, 0 when the PDO is not sent by time now.
  uint16_t eventPeriod() const;
  void teachScaling(bool second, double value);

  SimTransmitterSetup mSetup;
  Layout mLayout;
  int mDecimals = 3;
  double mAppliedBar = 0.0;
  double mTemperatureC = 22.5;
  std::array<std::array<uint8_t, 256>, 2> mMemory{};
  std::vector<Stored> mStored;
  // Customer adjustment (device unit): output = A + (m - S) * (B - A) / (E - S) - offset.
  double mOffset = 0.0;
  double mScaleA = 0.0;
  double mScaleB = 0.0;
  bool mPoint1Taught = false;
  double mPoint1Measured = 0.0;
  double mPoint1Value = 0.0;
  // Active calibration registers.
  double mZero = 0.0;
  double mSpan = 0.0;
  uint8_t mSyncCount = 0;
  uint16_t mEventPeriodMs = 0;
  std::chrono::steady_clock::time_point mNextEvent{};
  SimLssSlave mLss;
};

}  // namespace sim
