// A driver library with every entry point but CAN_VersionInfo.
#include <cstdint>

extern "C" {
uint32_t CAN_Init(uint16_t, int) {
  return 0;
}
uint32_t CAN_Close() {
  return 0;
}
uint32_t CAN_Status() {
  return 0;
}
uint32_t CAN_Write(void*) {
  return 0;
}
uint32_t CAN_Read(void*) {
  return 0x20;
}
}
