/*
 * Fills the base transmitter's object dictionary and its two cell memories with the content of one
 * device type in two generations. The layout goes to the base constructor first, which already
 * writes calibration registers and a neutral adjustment into the cells; the constructor here then
 * adds identity, stored parameters, raw memory access, measurement and calibration objects.
 * Measuring itself stays in the base class, and the lambdas here only convert its results to
 * scaled integers. One flag, set through 0x2200 and cleared on reset, gates the calibration writes
 * of the later generation.
 */
#include "sim/transmitters/SimTXA.h"

#include <QByteArray>
#include <QString>
#include <cmath>

#include "device/AccessCodes.h"

namespace sim {

namespace {

// TX-A cells are addressed by subindex; the cell is subindex - 1.
constexpr int cell(int subindex) {
  return subindex - 1;
}

}  // namespace

SimTransmitter::Layout SimTXA::layoutFor(bool firstGeneration) {
  Layout l;
  l.nodeId = cell(0x45);
  l.bitRate = cell(0x44);
  if (firstGeneration) {
    // One 16-bit offset in the device unit is kept in cells 80 and 81; the scaling end points get
    // no cells here.
    l.adjust = AdjustCoding::UnitInt16;
    l.offset = cell(81);
  } else {
    l.adjust = AdjustCoding::BarE5Int32;
    // Offset and the two scaling points are 32-bit values in adjacent groups of four cells:
    // 117-120, 121-124 and 125-128.
    l.offset = cell(118);
    l.scale1 = cell(122);
    l.scale2 = cell(126);
  }
  // Each register takes two cells with the high byte first, unlike putCells, which writes the low
  // byte first.
  l.registers = RegisterCoding::U16HighFirst;
  l.registerMemory = kSecondary;
  l.zeroRegister = cell(13);
  l.spanRegister = cell(15);
  return l;
}

SimTXA::SimTXA(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, bool firstGeneration)
    : SimTransmitter(bus, nodeId, setup, layoutFor(firstGeneration)), mV1(firstGeneration) {
  setIdentity(kVendor, mV1 ? kProductTXAV1 : kProductTXA, setup.revision, setup.serial);
  if (mV1)
    remove(0x1008, 0);
  else
    setDeviceName("TXA0");
  define(0x1009, 0, versionText(0x00010000), 4, Access::Const);
  define(0x100A, 0, versionText(setup.revision), 4, Access::Const);

  // Stored parameters in the AWE memory.
  defineStored(0x100C, 0, 2, cell(0x3D), 0);
  defineStored(0x100D, 0, 1, cell(0x3F), 0);
  defineStored(0x1800, 2, 1, cell(0x42), 254);
  defineStored(0x1800, 5, 2, cell(0x4F), 1000);
  defineStored(0x1A00, 0, 1, cell(0x63), 1);
  // Default mapping of the first PDO: object 0x9130, subindex 0x01, 0x20 = 32 bits. It has to name
  // an object that defineMeasurement creates, and its length must fit that object.
  defineStored(0x1A00, 1, 4, cell(0x5F), 0x91300120);
  defineStored(0x1017, 0, 2, cell(0x64), 0);
  defineStored(0x2310, 0, 1, cell(0x06), 7);
  putCells(kPrimary, cell(0x18), 4, mV1 ? kProductTXAV1 : kProductTXA);
  putCells(kPrimary, cell(0x20), 4, setup.serial);
  putText(kPrimary, cell(0x2C), mV1 ? "    " : "TXA0", 4);
  putText(kPrimary, cell(0x0F), "1.00", 4);

  defineMemoryObject(0x20FF, kPrimary, 1);
  defineMemoryObject(0x20FE, kSecondary, 1);
  // ISE reset: before firmware 01.10 the sensor electronics take the registers of the ISE memory at
  // once; later firmware accepts the command but takes the registers only at a restart (NMT reset).
  define(0x20FD, 0, 0, 4, Access::WriteOnly).onWrite = [this](uint32_t) -> uint32_t {
    // activateRegisters copies both registers from the cells into the working values that
    // fieldValue uses. Without this call a register write stays invisible to the measurement until
    // a full loadFromMemory. The minor version 10 is 0x0A in the constant.
    if (!revisionAtLeast(0x0001000A)) activateRegisters();
    return 0;
  };
  fillSensorMemory();
  defineMeasurement();
  defineCalibration();
}

void SimTXA::fillSensorMemory() {
  // Sensor-head number (four characters) and production date (year, week).
  const QByteArray head =
      QStringLiteral("%1").arg(setup().serial % 10000, 4, 10, QLatin1Char('0')).toLatin1();
  // putText copies exactly four characters, so the number is padded and cut to that length: serial
  // 42 gives "0042", serial 1234567 gives "4567".
  putText(kSecondary, cell(0x48), head.constData(), 4);
  setMemoryByte(kSecondary, cell(0x3C), 24);
  setMemoryByte(kSecondary, cell(0x3D), 37);
}

void SimTXA::defineMeasurement() {
  const double scale = std::pow(10.0, decimals());
  // The cast through int32_t keeps negative pressures in two's complement: -1.25 with two decimals
  // becomes -125, sent as 0xFFFFFF83.
  auto integer = [scale](double v) { return uint32_t(int32_t(std::lround(v * scale))); };
  define(0x9130, 0, 2, 1, Access::Const);
  define(0x9130, 1, 0, 4, Access::ReadOnly).onRead = [this, integer] { return integer(pressureInUnit()); };
  if (!mV1 && revisionAtLeast(0x00020000)) {
    define(0x9130, 2, 0, 4, Access::ReadOnly).onRead = [this] {
      // Hundredths of a degree, with temperatures below zero reported as 0: 21.5 gives 2150, -5
      // gives 0.
      return uint32_t(std::lround(std::max(0.0, temperatureC() * 100.0)));
    };
  }
  define(0x7100, 1, 0, 2, Access::ReadOnly).onRead = [this] { return uint32_t(fieldValueDigits()); };
  define(0x9148, 1, integer(setup().spanStart), 4, Access::Const);
  define(0x9149, 1, integer(setup().spanEnd), 4, Access::Const);
  // The first generation carries the unit code in byte 1, the later one in byte 2: bar is
  // 0x00004E00 or 0x004E0000.
  define(0x6131, 1, unitObjectValue(mV1), 4, Access::Const);
  define(0x6132, 1, uint32_t(decimals()), 1, Access::Const);
  const uint32_t reference = setup().absolute ? 0x00 : 0x80;  // bit 7: gauge
  const bool newer = !mV1 && revisionAtLeast(0x00020000);
  define(newer ? 0x2302 : 0x2001, 0, reference, 1, Access::Const);
  if (newer) {
    defineStored(0x61A0, 1, 1, cell(0x46), 0);
    defineStored(0x61A1, 1, 4, cell(0x66), 0x41200000);  // 10.0 Hz
  }
}

void SimTXA::defineCalibration() {
  // Calibration and maintenance dates (month, full year): last in 0x4A/0x4B, next in 0x47/0x48.
  const Guard locked = [this]() -> uint32_t { return mV1 || mUnlocked ? 0 : kAbortLocalControl; };
  setMemoryByte(kPrimary, cell(0x4A), 3);
  putCells(kPrimary, cell(0x4B), 2, 2024);
  setMemoryByte(kPrimary, cell(0x47), 3);
  putCells(kPrimary, cell(0x48), 2, 2025);
  if (mV1) {
    // These writes pass without an access code, and the early return leaves this generation
    // without 0x2200, adjustment and autozero objects.
    defineCells(0x2004, 1, 1, kPrimary, cell(0x4A), true);
    defineCells(0x2004, 2, 2, kPrimary, cell(0x4B), true);
    defineCells(0x2003, 1, 1, kPrimary, cell(0x47), true);
    defineCells(0x2003, 2, 2, kPrimary, cell(0x48), true);
    return;
  }
  // The guard is consulted on writes alone, so the dates stay readable while locked.
  defineCells(0x2201, 0, 2, kPrimary, cell(0x4B), true, locked);
  defineCells(0x2202, 0, 1, kPrimary, cell(0x4A), true, locked);
  defineCells(0x2204, 0, 2, kPrimary, cell(0x48), true, locked);
  defineCells(0x2205, 0, 1, kPrimary, cell(0x47), true, locked);

  define(0x2200, 0, 0, 4, Access::WriteOnly).onWrite = [this](uint32_t data) -> uint32_t {
    // Each write decides the lock anew: the right code opens it, 0 closes it and succeeds, and
    // another value closes it and is answered with an abort.
    mUnlocked = data == AccessCodes::kCalibrationAccessCode;
    return mUnlocked || data == 0 ? 0 : kAbortParameter;
  };
  const double scale = std::pow(10.0, decimals());
  // Adjustment values use the same fixed-point form as the pressure: with three decimals 1.5
  // travels as 1500. Decoding goes through int32_t so that negative values survive.
  defineAdjustment(
      0x9124, 0x9121, 0x9123, [scale](double v) { return uint32_t(int32_t(std::lround(v * scale))); },
      [scale](uint32_t raw) { return double(int32_t(raw)) / scale; }, locked);
  defineAutozero(locked);
}

void SimTXA::onReset(bool) {
  // After a reset the access code has to be written again before calibration objects accept a
  // write.
  mUnlocked = false;
}

}  // namespace sim
