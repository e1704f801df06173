#pragma once

#include <cstdint>

// Access codes and keys understood by the transmitters. Each is made of four
// ASCII characters; the 32-bit values are the characters packed little-endian
// (first character in the lowest byte), the order in which they travel in an
// SDO download.
namespace AccessCodes {

constexpr uint32_t pack(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

// M-7*: unlocks node-ID and bit-rate changes (object 0x2200/0, length 4).
constexpr uint32_t kConfigurationAccessCode = pack('C', 'F', 'G', 'A');

// M-7*: unlocks EEPROM/Flash writes through 0x20FF/0x20FE (object 0x2200/0, length 4).
constexpr uint32_t kMemoryAccessCode = pack('M', 'E', 'M', 'A');

// TX-A: unlocks the calibration objects (object 0x2200/0, written without size).
constexpr uint32_t kCalibrationAccessCode = pack('C', 'A', 'L', 'A');

// J1939 devices: the service key whose characters are sent, one per request,
// as subindex bytes of object 0x2000 to switch the device to CANopen.
constexpr char kJ1939ServiceKey[5] = "SVCK";

}  // namespace AccessCodes
