#include "sim/transmitters/SimTXB.h"

#include <bit>
#include <cmath>

namespace sim {

const SimTXB::Variant SimTXB::kTXB = {"TXB", "TXB0", 0x000002E5, 2100};
const SimTXB::Variant SimTXB::kCRV5 = {"CRV5", "CRV5", 0x000002E5, 2500};
const SimTXB::Variant SimTXB::k5100 = {"5100", "5100", 0x000003C9, 5100};
const SimTXB::Variant SimTXB::k5200 = {"5200", "5200", 0x000003C9, 5200};
const SimTXB::Variant SimTXB::k6400 = {"6400", "6400", 0x000003C9, 6400};

SimTransmitter::Layout SimTXB::layout() {
  Layout l;
  l.nodeId = 0x81;
  l.bitRate = 0x82;
  l.adjust = AdjustCoding::BarFloat;
  l.scale1 = 0xBB;
  l.scale2 = 0xBF;
  l.offset = 0xC3;
  l.registers = RegisterCoding::FloatLowFirst;
  l.registerMemory = kPrimary;
  l.zeroRegister = 0x41;
  l.spanRegister = 0x45;
  return l;
}

SimTXB::SimTXB(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, const Variant& variant)
    : SimTransmitter(bus, nodeId, setup, layout()), mVariant(variant) {
  setIdentity(variant.vendor, variant.product, setup.revision, setup.serial);
  setDeviceName(variant.deviceName);
  define(0x1009, 0, versionText(0x00010000), 4, Access::Const);
  define(0x100A, 0, versionText(setup.revision), 4, Access::Const);

  // Factory block.
  setMemoryByte(kPrimary, 0x01, 0x00);  // device variant
  putText(kPrimary, 0x03, variant.deviceName, 4);
  putText(kPrimary, 0x07, "0100", 4);
  putCells(kPrimary, 0x10, 4, variant.vendor);
  putCells(kPrimary, 0x14, 4, variant.product);
  putCells(kPrimary, 0x18, 4, setup.serial);
  putCells(kPrimary, 0x1C, 2, 0x180);
  setMemoryByte(kPrimary, 0x1E, 254);
  putCells(kPrimary, 0x1F, 2, 1000);
  putCells(kPrimary, 0x21, 4, 0x61300120);
  setMemoryByte(kPrimary, 0x2C, 10);  // measuring rate
  setMemoryByte(kPrimary, 0x2F, 1);   // temperature correction on
  setMemoryByte(kPrimary, 0x2A, uint8_t(unitObjectValue(false) >> 16));
  setMemoryByte(kPrimary, 0x2B, setup.absolute ? 1 : 0);
  setMemoryByte(kPrimary, 0x2E, uint8_t(decimals()));
  setMemoryByte(kPrimary, 0x61, 14);  // production day, month, year
  setMemoryByte(kPrimary, 0x62, 5);
  setMemoryByte(kPrimary, 0x63, 24);
  setMemoryByte(kPrimary, 0x64, 15);  // last calibration day, month, year
  setMemoryByte(kPrimary, 0x65, 3);
  setMemoryByte(kPrimary, 0x66, 24);

  // User block: stored parameters.
  defineStoredUserBlock();
  setMemoryByte(kPrimary, 0x9E, uint8_t(unitObjectValue(false) >> 16));
  setMemoryByte(kPrimary, 0xA0, uint8_t(decimals()));
  putCells(kPrimary, 0x88, 2, 0x180);  // COB-ID of the first transmit PDO (plus the node ID)
  putText(kPrimary, 0x95, variant.deviceName, 4);
  setMemoryByte(kPrimary, 0xA1, 10);  // measuring rate
  putCells(kPrimary, 0xA3, 2, 0x80);  // COB-ID SYNC, as 0x1005

  // Node ID and bit rate: written into their cells, effective at the next reset.
  defineCommunicationCells(nullptr);
  // Calibration date (year modulo 100, month, day) and production date (year, month).
  defineCells(0x2201, 0, 1, kPrimary, 0x66, true);
  defineCells(0x2202, 0, 1, kPrimary, 0x65, true);
  defineCells(0x2203, 0, 1, kPrimary, 0x64, true);
  defineCells(0x2208, 0, 1, kPrimary, 0x63, false);
  defineCells(0x2207, 0, 1, kPrimary, 0x62, false);

  defineMemoryObject(0x20FF, kPrimary, 0);
  defineMeasurement();
  writeFactoryChecksums();
}

void SimTXB::writeFactoryChecksums() {
  // Each of the rows 0x00-0x0F .. 0x60-0x6F adds up to 0xFF with its checksum in 0x7F .. 0x79.
  for (int row = 0; row < 7; ++row) {
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += memoryByte(kPrimary, row * 16 + i);
    setMemoryByte(kPrimary, 0x7F - row, uint8_t(255 - sum % 256));
  }
}

void SimTXB::defineMeasurement() {
  const double scale = std::pow(10.0, decimals());
  auto encode = [scale](double v) { return std::bit_cast<uint32_t>(float(v * scale)); };
  auto decode = [scale](uint32_t raw) { return double(std::bit_cast<float>(raw)) / scale; };
  define(0x6130, 0, 1, 1, Access::Const);
  define(0x7100, 1, 0, 2, Access::ReadOnly).onRead = [this] { return uint32_t(fieldValueDigits()); };
  define(0x2302, 0, setup().absolute ? 0x01 : 0x00, 1, Access::Const);  // bit 0: absolute
  putCells(kPrimary, 0x51, 4, encode(setup().spanStart));  // the range as 0x6148 and 0x6149 give it
  putCells(kPrimary, 0x55, 4, encode(setup().spanEnd));
  defineProfileObjects(encode, decode);
}

}  // namespace sim
