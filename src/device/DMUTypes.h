#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "device/Globals.h"

// Device types of the catalogue.
enum tDMUType : uint8_t {
  dtTXA = 0,
  dtTXB = 1,
  dt5100 = 2,
  dt5200 = 3,
  dtUnknown = 4,  // a supported vendor, but a device name we do not know
  dtNoDMU = 5,    // absent, or a vendor we do not support
  dtTXAV1 = 6,    // first-generation TX-A (no device name)
  dtM7X = 7,
  dtCRV_J1939 = 8,
  dtCRV_CAN = 9,
  dt6400_CAN = 10,
  dt6400_J1939 = 11,
};
constexpr int kDMUTypeCount = 12;

enum tVendor : uint8_t { vUnknown = 0, vORNA = 1, vVelto = 2 };

enum tMemoryType : uint8_t { mtAWE_EEPROM = 0, mtISE_EEPROM = 1, mtEEPROM = 2, mtFLASH = 3 };

// CANopen vendor IDs (object 0x1018 subindex 1).
constexpr uint32_t kVendorIdORNA = 0x000002E5;
constexpr uint32_t kVendorIdVelto = 0x000003C9;

// Display names; an ordinal outside the enumeration gives the empty text.
QString DMUTypeName(tDMUType pType);
QString VendorName(tVendor pVendor);

// Type groups of the object tables.
bool IsTXAFamily(tDMUType t);  // dtTXA, dtTXAV1
bool IsTXBFamily(tDMUType t);  // dtTXB, dt5100, dt5200, dtCRV_CAN, dt6400_CAN
bool IsJ1939Type(tDMUType t);  // dtCRV_J1939, dt6400_J1939

// Pressure units: index = unit index of every pressure-unit list.
struct tPressureUnit {
  const char* name;
  uint8_t code;   // unit code on the bus
  double factor;  // 1 bar equals factor units
};
constexpr int kPressureUnitCount = 7;
constexpr int kUnitBar = 1;
extern const std::array<tPressureUnit, kPressureUnitCount> kPressureUnits;

// Force and mass units: recognised by the exact value of the unit object.
struct tForceUnit {
  const char* name;
  uint32_t value;
};
constexpr int kForceUnitCount = 4;
extern const std::array<tForceUnit, kForceUnitCount> kForceUnits;

// Pressure-unit index of a unit name ("bar", "psi", ...), or -1.
int PressureUnitIndexOf(const QString& pName);

// Decodes the value of the unit object (0x6131/1): a pressure unit when the value is exactly its code
// in byte 2 or in byte 1; a force or mass unit by its exact value. False for any other value.
bool DecodeUnitValue(uint32_t pValue, uint8_t& pIndex, bool& pIsPressure);

// Filter cut-off frequencies in Hz, in the order the filter settings offer them.
extern const std::array<float, 8> kFilterFrequencies;
