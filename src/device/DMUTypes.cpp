/*
 * Holds the catalogue tables for device types, units and filter frequencies, with the lookups over
 * them. Table positions serve as indexes elsewhere, so the order of the entries is part of their
 * meaning.
 */
#include "device/DMUTypes.h"

// bar must stay at position kUnitBar (1). DecodeUnitValue and PressureUnitIndexOf return positions
// in this table, so reordering it changes the meaning of every unit index.
const std::array<tPressureUnit, kPressureUnitCount> kPressureUnits = {{
    {"Pa", 0x22, 100000.0},
    {"bar", 0x4E, 1.0},
    {"at", 0xA1, 1.01972},
    {"mmH2O", 0xA2, 10197.2},
    {"mHg", 0xA3, 0.750064},
    {"atm", 0xA4, 0.986923},
    {"psi", 0xAB, 14.50377},
}};

const std::array<tForceUnit, kForceUnitCount> kForceUnits = {{
    {"kg", 0x00020000},
    {"N", 0x00210000},
    {"t", 0x004C0000},
    {"kN", 0x03210000},
}};

const std::array<float, 8> kFilterFrequencies = {0.25f, 0.5f, 1.0f, 2.0f, 2.5f, 5.0f, 10.0f, 100.0f};

QString DMUTypeName(tDMUType pType) {
  // Indexed by the tDMUType value. A new type needs its name at the same position and a larger
  // kDMUTypeCount; a missing initialiser would compile and leave a null pointer.
  static const char* const kNames[kDMUTypeCount] = {"TX-A",      "TX-B",   "Q5100",   "Q5200",
                                                    "Unknown",   "No DMU", "TX-A V1", "M-7*",
                                                    "CRV/J1939", "CRV-5",  "Q6400",   "Q6400/J1939"};
  return pType < kDMUTypeCount ? QString::fromLatin1(kNames[pType]) : QString();
}

QString VendorName(tVendor pVendor) {
  switch (pVendor) {
    case vUnknown:
      return QStringLiteral("Unknown");
    case vORNA:
      return QStringLiteral("ORNA");
    case vVelto:
      return QStringLiteral("velto");
  }
  return {};
}

bool IsTXAFamily(tDMUType t) {
  return t == dtTXA || t == dtTXAV1;
}

bool IsTXBFamily(tDMUType t) {
  return t == dtTXB || t == dt5100 || t == dt5200 || t == dtCRV_CAN || t == dt6400_CAN;
}

bool IsJ1939Type(tDMUType t) {
  return t == dtCRV_J1939 || t == dt6400_J1939;
}

int PressureUnitIndexOf(const QString& pName) {
  for (int i = 0; i < kPressureUnitCount; ++i)
    if (pName == QLatin1String(kPressureUnits[i].name)) return i;
  return -1;
}

bool DecodeUnitValue(uint32_t pValue, uint8_t& pIndex, bool& pIsPressure) {
  for (int i = 0; i < kPressureUnitCount; ++i) {
    const uint32_t code = kPressureUnits[i].code;
    // For psi (0xAB) both 0x00AB0000 and 0x0000AB00 match and give index 6. The whole value is
    // compared, so any further bit set makes the match fail.
    if (pValue == code << 16 || pValue == code << 8) {
      pIndex = uint8_t(i);
      pIsPressure = true;
      return true;
    }
  }
  for (int i = 0; i < kForceUnitCount; ++i) {
    if (pValue == kForceUnits[i].value) {
      // This index counts in kForceUnits, so callers must look at pIsPressure before using it.
      // When nothing matches, both outputs keep their old values.
      pIndex = uint8_t(i);
      pIsPressure = false;
      return true;
    }
  }
  return false;
}
