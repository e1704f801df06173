#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "canopen/DcfDocument.h"

// A configuration value between the device (the data bytes of an SDO transfer) and a device
// configuration file (the text of ParameterValue): integers in decimal (signed types with their sign),
// UNSIGNED32 in hexadecimal,
// REAL32 with the digits that give the same float back, a PDO or emergency COB-ID that follows the node
// ID as "$NODEID+0x180".
class ConfigValue {
 public:
  static QString Text(uint32_t pRaw, uint16_t pDataType, uint16_t pIndex, uint8_t pSubindex, uint8_t pNodeId);
  // The data bytes of a file's value, "$NODEID" resolved with pNodeId; nullopt when it is no value of
  // its data type that fits four bytes.
  static std::optional<uint32_t> Raw(const DcfEntry& pEntry, uint8_t pNodeId);
  // An entry's place as the messages name it: "1017sub0".
  static QString Where(uint16_t pIndex, uint8_t pSubindex);
};
