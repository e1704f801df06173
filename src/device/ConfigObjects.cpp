#include "device/ConfigObjects.h"

namespace {

constexpr uint16_t kU8 = 0x0005, kU16 = 0x0006, kU32 = 0x0007, kI32 = 0x0004, kReal32 = 0x0008;

}  // namespace

bool ConfigObjects::Supported(tDMUType pType) {
  return IsTXAFamily(pType) || IsTXBFamily(pType) || pType == dtM7X;
}

QList<ConfigObjects::tObject> ConfigObjects::Of(tDMUType pType) {
  QList<tObject> list;
  if (!Supported(pType)) return list;
  list << tObject{0x1005, 0, kU32, sVariable, gCommunication}
       << tObject{0x100C, 0, kU16, sVariable, gCommunication}
       << tObject{0x100D, 0, kU8, sVariable, gCommunication}
       << tObject{0x1016, 0, kU32, sArray, gCommunication}
       << tObject{0x1017, 0, kU16, sVariable, gCommunication};
  // Mapping before the parameters of a PDO, so that a PDO is never sent with a half-written mapping.
  for (uint16_t i = 0; i < 4; ++i) list << tObject{uint16_t(0x1600 + i), 0, kU32, sPdoMapping, gMapping};
  for (uint16_t i = 0; i < 4; ++i) list << tObject{uint16_t(0x1400 + i), 0, 0, sPdoParameter, gCommunication};
  for (uint16_t i = 0; i < 4; ++i) list << tObject{uint16_t(0x1A00 + i), 0, kU32, sPdoMapping, gMapping};
  for (uint16_t i = 0; i < 4; ++i) list << tObject{uint16_t(0x1800 + i), 0, 0, sPdoParameter, gCommunication};
  // The settings of the device-settings tab: filter type, filter constant, auto-operational.
  list << tObject{0x61A0, 1, kU8, sVariable, gManufacturer}
       << tObject{0x61A1, 1, kReal32, sVariable, gManufacturer}
       << tObject{0x2330, 0, kU8, sVariable, gManufacturer};
  // The customer adjustment: the input offset. The two points of the scaling are no values to copy: a
  // write of a point teaches it against the pressure applied at that moment.
  const bool txa = IsTXAFamily(pType);
  list << tObject{
      uint16_t(txa ? 0x9124 : 0x6124), 1, txa ? kI32 : kReal32, sVariable, gAdjustment, "Input offset"};
  return list;
}

uint16_t ConfigObjects::PdoParameterType(uint8_t pSub) {
  switch (pSub) {
    case 1:
      return kU32;  // COB-ID
    case 3:
    case 5:
      return kU16;  // inhibit time, event timer
    default:
      return kU8;  // transmission type, reserved, SYNC start value
  }
}

uint8_t ConfigObjects::SizeOf(uint16_t pDataType) {
  switch (pDataType) {
    case 0x0001:
    case 0x0002:
    case 0x0005:
      return 1;
    case 0x0003:
    case 0x0006:
      return 2;
    case 0x0010:
    case 0x0016:
      return 3;
    case 0x0004:
    case 0x0007:
    case 0x0008:
      return 4;
    default:
      return 0;
  }
}
