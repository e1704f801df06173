#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "can/CanMsg.h"

namespace sim {

// Faults of the simulated bootloader.
struct SimBootloaderFaults {
  int64_t silentFrom = -1;  // data frames at a pointer at or above this address: no answer, no effect
  int64_t corruptAt = -1;   // the read-back of this address gives corruptValue
  uint8_t corruptValue = 0x00;
  int64_t pauseAt = -1;    // the first read at this pointer makes the device pause once:
  uint32_t pauseMs = 300;  // its answer and every answer during the pause come this much later
};

// The CAN bootloader of a simulated transmitter (a PIC18F bootloader in the manner of Microchip's
// AN247): a 24-bit pointer and a control byte, set and read with 29-bit frames, and 8-byte data frames
// that write or read the memory at the pointer.
//
//   0x00000004 set pointer (bytes 0..2) and control byte (byte 4)   ack 0x10000004, length 0
//   0x00000006 read pointer and control byte                       answer 0x10000004, length 8
//   0x00000005 write the data bytes at the pointer                 ack 0x10000005, length 0
//   0x00000007 read eight bytes at the pointer                     answer 0x10000005, length 8
//
// Memories: program flash 0x000000..0x007FFF (the boot block 0x0000..0x01FF is never written; flash
// bits can only be cleared, so a row must be erased, AUTO_ERASE, before it takes new data), the
// configuration memory at 0x300000 and the data EEPROM at 0xF00000, whose last byte 0xF000FF is the
// bootloader flag (0xFF: the device starts its bootloader, anything else: its application).
class SimBootloader {
 public:
  static constexpr uint8_t kWriteUnlock = 0x01;
  static constexpr uint8_t kEraseOnly = 0x02;
  static constexpr uint8_t kAutoErase = 0x04;
  static constexpr uint8_t kAutoInc = 0x08;
  static constexpr uint8_t kAck = 0x10;

  static constexpr uint32_t kFlashSize = 0x8000;
  static constexpr uint32_t kBootBlockEnd = 0x0200;
  static constexpr uint32_t kRowSize = 64;
  static constexpr uint32_t kConfigBase = 0x300000;
  static constexpr uint32_t kConfigSize = 14;
  static constexpr uint32_t kEepromBase = 0xF00000;
  static constexpr uint32_t kEepromSize = 256;
  static constexpr uint32_t kFlagAddress = kEepromBase + 0xFF;

  // Sends a frame, after a delay when it is not zero.
  using Sender = std::function<void(const CanMsg&, std::chrono::microseconds)>;

  explicit SimBootloader(Sender send);

  // Whether the device runs its bootloader (and answers nothing but the frames above).
  bool running() const { return mRunning; }
  // The device starts: the bootloader when the flag is 0xFF, else the application. True for the bootloader.
  bool start();
  // Starts the bootloader at once, with the flag set (a device stuck in its bootloader).
  void enter();

  uint8_t flag() const { return mEeprom[0xFF]; }
  void setFlag(uint8_t value) { mEeprom[0xFF] = value; }

  // A frame on the bus while the bootloader runs.
  void receive(const CanMsg& msg);

  // Memory as the bootloader sees it (0x00 outside the memories).
  uint8_t read(uint32_t address) const;
  // Stores a byte directly, without the flash rules (to set up a test).
  void poke(uint32_t address, uint8_t value);
  uint32_t pointer() const { return mPointer; }
  uint8_t control() const { return mControl; }

  SimBootloaderFaults& faults() { return mFaults; }
  // Options of a DEVICES entry: "bootloader" (stuck in it), "bootsilent=ADDR", "bootcorrupt=ADDR[:VALUE]",
  // "bootpause=ADDR[:MS]".
  // False when the key is none of them; raises std::invalid_argument on a bad value.
  bool applyOption(const QString& key, const QString& value);

 private:
  void answer(uint32_t id, const uint8_t* data, uint8_t len);
  void writeByte(uint32_t address, uint8_t value);
  bool silentAt(uint32_t address) const { return mFaults.silentFrom >= 0 && address >= mFaults.silentFrom; }

  Sender mSend;
  bool mRunning = false;
  uint32_t mPointer = 0;
  uint8_t mControl = 0;
  std::array<uint8_t, kFlashSize> mFlash{};
  std::array<uint8_t, kConfigSize> mConfig{};
  std::array<uint8_t, kEepromSize> mEeprom{};
  SimBootloaderFaults mFaults;
  std::chrono::steady_clock::time_point mPausedUntil{};
};

}  // namespace sim
