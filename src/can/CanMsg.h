#pragma once

#include <cstddef>
#include <cstdint>

// The driver's CAN message record: exactly 16 bytes, passed by address to CAN_Write and CAN_Read.
#pragma pack(push, 1)
struct CanMsg {
  uint32_t Id = 0;      // 11-bit identifier, or 29-bit when extended; little-endian
  uint8_t MsgType = 0;  // 0 standard data frame; 0x01 remote request; 0x02 extended identifier
  uint8_t Len = 0;      // data length 0..8
  uint8_t Data[8] = {};
  uint8_t Padding[2] = {};
};
#pragma pack(pop)
static_assert(sizeof(CanMsg) == 16, "CanMsg must keep the driver's 16-byte layout");
static_assert(offsetof(CanMsg, MsgType) == 4 && offsetof(CanMsg, Len) == 5 && offsetof(CanMsg, Data) == 6);

constexpr uint8_t MSGTYPE_STANDARD = 0x00;
constexpr uint8_t MSGTYPE_RTR = 0x01;
constexpr uint8_t MSGTYPE_EXTENDED = 0x02;

// Driver result codes (32 bit, 0 = success).
constexpr uint32_t CAN_ERR_OK = 0x0000;
constexpr uint32_t CAN_ERR_XMTFULL = 0x0001;
constexpr uint32_t CAN_ERR_OVERRUN = 0x0002;
constexpr uint32_t CAN_ERR_BUSLIGHT = 0x0004;
constexpr uint32_t CAN_ERR_BUSHEAVY = 0x0008;
constexpr uint32_t CAN_ERR_BUSOFF = 0x0010;
constexpr uint32_t CAN_ERR_QRCVEMPTY = 0x0020;
constexpr uint32_t CAN_ERR_QOVERRUN = 0x0040;
constexpr uint32_t CAN_ERR_QXMTFULL = 0x0080;
constexpr uint32_t CAN_ERR_REGTEST = 0x0100;
constexpr uint32_t CAN_ERR_NOVXD = 0x0200;
constexpr uint32_t CAN_ERR_HWINUSE = 0x0400;
constexpr uint32_t CAN_ERR_NETINUSE = 0x0800;
constexpr uint32_t CAN_ERR_ILLHW = 0x1400;
constexpr uint32_t CAN_ERR_ILLNET = 0x1800;
constexpr uint32_t CAN_ERR_ILLCLIENT = 0x1C00;
constexpr uint32_t CAN_ERR_RESOURCE = 0x2000;
constexpr uint32_t CAN_ERR_ILLPARAMTYPE = 0x4000;
constexpr uint32_t CAN_ERR_ILLPARAMVAL = 0x8000;
// The program's own code beside the driver's: the running job was cancelled, the request was not sent
// or its answer no longer awaited.
constexpr uint32_t CAN_ERR_CANCELLED = 0x10000;

// Signatures of the driver library's entry points. The six classic ones are required; the
// extended ones (channel choice, timed read, last error text) are optional.
extern "C" {
using CAN_Init_USB_t = uint32_t (*)(uint16_t wBTR0BTR1, int CANMsgType);
using CAN_Init_DNG_t = uint32_t (*)(uint16_t wBTR0BTR1, int CANMsgType, int CANHwType, uint32_t IO_Port,
                                    uint16_t Interrupt);
using CAN_Close_t = uint32_t (*)();
using CAN_Status_t = uint32_t (*)();
using CAN_Write_t = uint32_t (*)(CanMsg* msg);
using CAN_Read_t = uint32_t (*)(CanMsg* msg);
using CAN_VersionInfo_t = uint32_t (*)(char* buffer);
using CAN_SetChannel_t = uint32_t (*)(const char* channel);
using CAN_ReadTimeout_t = uint32_t (*)(CanMsg* msg, uint32_t timeoutMs);
using CAN_GetErrorText_t = uint32_t (*)(char* buffer, uint32_t size);
// Makes a read that waits (CAN_ReadTimeout) return at once; callable from any thread.
using CAN_Wake_t = uint32_t (*)();
}
