#include "sim/transmitters/SimM7X.h"

#include <bit>

#include "device/AccessCodes.h"

namespace sim {

SimTransmitter::Layout SimM7X::layout() {
  Layout l;
  l.nodeId = 0x81;
  l.bitRate = 0x82;
  l.adjust = AdjustCoding::UnitFloat;
  l.offset = 60;
  l.scale1 = 64;
  l.scale2 = 68;
  l.registers = RegisterCoding::S16LowFirst;
  l.registerMemory = kSecondary;
  l.zeroRegister = 118;
  l.spanRegister = 120;
  return l;
}

SimM7X::SimM7X(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup)
    : SimTransmitter(bus, nodeId, setup, layout()) {
  setIdentity(kVendor, kProduct, setup.revision, setup.serial);
  setDeviceName("M-7X");
  define(0x1009, 0, versionText(0x00010000), 4, Access::Const);
  define(0x100A, 0, versionText(setup.revision), 4, Access::Const);

  const Guard configuration = [this]() -> uint32_t {
    return mAccess == Access2200::Configuration ? 0 : kAbortLocalControl;
  };
  const Guard memory = [this]() -> uint32_t {
    return mAccess == Access2200::Memory ? 0 : kAbortLocalControl;
  };
  define(0x2200, 0, 0, 4, SimCanOpenNode::Access::WriteOnly).onWrite = [this](uint32_t data) -> uint32_t {
    if (data == AccessCodes::kConfigurationAccessCode) {
      mAccess = Access2200::Configuration;
    } else if (data == AccessCodes::kMemoryAccessCode) {
      mAccess = Access2200::Memory;
    } else {
      mAccess = Access2200::Closed;
      if (data != 0) return kAbortParameter;
    }
    return 0;
  };

  // EEPROM: calibration dates (day, month, year modulo 100; last at 10, next at 13), user block.
  const uint8_t dates[] = {15, 3, 24, 15, 3, 25};
  for (int i = 0; i < 6; ++i) setMemoryByte(kPrimary, 10 + i, dates[i]);
  defineStoredUserBlock();
  defineStored(0x61A1, 1, 4, 0x91, 0x41200000);  // filter: 10.0 Hz
  defineCommunicationCells(configuration);

  // Flash: production date (year, week) and sensor-head number: a letter, a 32-bit number, a letter.
  setMemoryByte(kSecondary, 0x80, 24);
  setMemoryByte(kSecondary, 0x81, 19);
  setMemoryByte(kSecondary, 0x85, 'M');
  putCells(kSecondary, 0x86, 4, setup.serial % 10000000);
  setMemoryByte(kSecondary, 0x8A, 'A');
  defineCells(0x2208, 0, 1, kSecondary, 0x80, false);
  defineCells(0x2207, 0, 1, kSecondary, 0x81, false);

  defineMemoryObject(0x20FF, kPrimary, 0, memory);
  // The bootloader flag in the EEPROM's last cell is written without the memory access code, so that a
  // firmware update can switch the device into its bootloader.
  defineCells(0x20FF, 0xFF, 1, kPrimary, 0xFF, true);
  defineMemoryObject(0x20FE, kSecondary, 0, memory);
  defineMeasurement();
}

void SimM7X::defineMeasurement() {
  auto encode = [](double v) { return std::bit_cast<uint32_t>(float(v)); };
  auto decode = [](uint32_t raw) { return double(std::bit_cast<float>(raw)); };
  define(0x6130, 0, 2, 1, Access::Const);
  define(0x6130, 2, 0, 4, Access::ReadOnly).onRead = [this, encode] { return encode(temperatureC()); };
  define(0x9100, 1, 0, 2, Access::ReadOnly).onRead = [this] { return uint32_t(fieldValueDigits()); };
  define(0x2302, 0, setup().absolute ? 0x00 : 0x80, 1, Access::Const);  // bit 7: gauge
  defineProfileObjects(encode, decode);
}

void SimM7X::onReset(bool) {
  mAccess = Access2200::Closed;
}

}  // namespace sim
