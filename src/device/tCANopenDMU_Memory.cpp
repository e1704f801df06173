// tCANopenDMU: byte access to the device memories.

#include "common/eSendaro.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

namespace {

// Object and subindex of a memory cell; false when the device type does not offer the memory.
bool MemoryCell(tDMUType pType, tMemoryType pMemoryType, uint8_t pAdr, uint16_t& pIndex, uint8_t& pSubIndex) {
  if (pType == dtUnknown || pType == dtNoDMU)
    throw eSendaro(QStringLiteral("Not supported by ") + DMUTypeName(pType) + QLatin1Char('!'));
  if (IsTXAFamily(pType)) {
    if (pMemoryType != mtAWE_EEPROM && pMemoryType != mtISE_EEPROM) return false;
    // Subindex 0 is not a cell on a TX-A: cell a is subindex a + 1, so the last address is 254.
    DeviceCoding::RequireFits(uint32_t(pAdr) + 1, 0xFF);
    pIndex = pMemoryType == mtAWE_EEPROM ? 0x20FF : 0x20FE;
    pSubIndex = uint8_t(pAdr + 1);
    return true;
  }
  if (IsTXBFamily(pType) || IsJ1939Type(pType)) {
    if (pMemoryType != mtEEPROM) return false;
    pIndex = 0x20FF;
    pSubIndex = pAdr;
    return true;
  }
  if (pType == dtM7X) {
    if (pMemoryType != mtEEPROM && pMemoryType != mtFLASH) return false;
    pIndex = pMemoryType == mtEEPROM ? 0x20FF : 0x20FE;
    pSubIndex = pAdr;
    return true;
  }
  return false;
}

}  // namespace

uint8_t tCANopenDMU::ReadMemory(tMemoryType pMemoryType, uint8_t pAdr, uint8_t& pData, uint32_t& pCAN_ERR) {
  uint16_t index = 0;
  uint8_t sub = 0;
  if (!MemoryCell(FDMUType, pMemoryType, pAdr, index, sub)) return SDO_MEMORY_NOT_OFFERED;
  uint32_t data = 0;
  const uint8_t rc = ReadChecked(index, sub, 0xFF, data, pCAN_ERR);
  if (rc == SDO_OK) pData = uint8_t(data);
  return rc;
}

uint8_t tCANopenDMU::WriteMemory(tMemoryType pMemoryType, uint8_t pAdr, uint8_t pValue, uint32_t& pCAN_ERR) {
  uint16_t index = 0;
  uint8_t sub = 0;
  if (!MemoryCell(FDMUType, pMemoryType, pAdr, index, sub)) return SDO_MEMORY_NOT_OFFERED;
  if (FDMUType == dtM7X) return WriteWithAccessCode(mAccessCodes.Memory, index, sub, pValue, pCAN_ERR);
  uint32_t data = pValue;
  return W_Object(index, sub, data, pCAN_ERR, 0);
}
