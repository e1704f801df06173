/*
 * Builds the CANopen frames the tracker tests feed in: SDO requests, the server's answers and
 * aborts, NMT commands and boot-ups. The builders hand an identifier and their bytes to Frame,
 * which derives the length from the number of bytes.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

#include "can/CanMsg.h"

// Expedited SDO frames as a master and a server send them, for the tests of the answer matching.
namespace sdoframes {

inline CanMsg Frame(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CanMsg m;
  m.Id = id;
  m.Len = uint8_t(bytes.size());
  int i = 0;
  for (uint8_t b : bytes) m.Data[i++] = b;
  return m;
}

inline CanMsg Upload(uint8_t node, uint16_t index, uint8_t sub) {
  // The index goes out low byte first: 0x6000 becomes 0x00, 0x60.
  return Frame(0x600u + node, {0x40, uint8_t(index), uint8_t(index >> 8), sub, 0, 0, 0, 0});
}
inline CanMsg Download(uint8_t node, uint16_t index, uint8_t sub) {
  return Frame(0x600u + node, {0x23, uint8_t(index), uint8_t(index >> 8), sub, 1, 2, 3, 4});
}
inline CanMsg UploadAnswer(uint8_t node, uint16_t index, uint8_t sub, uint8_t value) {
  // The value lands in Data[4], where the tests look to tell one answer from another.
  return Frame(0x580u + node, {0x4F, uint8_t(index), uint8_t(index >> 8), sub, value, 0, 0, 0});
}
inline CanMsg DownloadAnswer(uint8_t node, uint16_t index, uint8_t sub) {
  return Frame(0x580u + node, {0x60, uint8_t(index), uint8_t(index >> 8), sub, 0, 0, 0, 0});
}
inline CanMsg Abort(uint8_t node, uint16_t index, uint8_t sub, uint32_t code) {
  // Low byte first as well: code 0x06010002 is sent as 02 00 01 06.
  return Frame(0x580u + node, {0x80, uint8_t(index), uint8_t(index >> 8), sub, uint8_t(code),
                               uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)});
}
inline CanMsg Nmt(uint8_t command, uint8_t node) {
  return Frame(0x000, {command, node});
}
inline CanMsg BootUp(uint8_t node) {
  return Frame(0x700u + node, {0x00});
}

}  // namespace sdoframes
