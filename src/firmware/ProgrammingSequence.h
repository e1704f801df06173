#pragma once

#include <cstdint>

#include "firmware/BootloaderOutput.h"
#include "firmware/BootloaderProtocol.h"
#include "firmware/ProgramMemory.h"

class tCANopenDMU;
class IPrompter;

// How a programming sequence ended.
enum class tProgramResult {
  NotRun,        // "Prog ProgrammMemory" clear: nothing done
  Ok,            // written and verified without a fault
  NoBootloader,  // the first control byte got no acknowledgement: nothing written
  WriteFailed,   // the write pass failed; no verification
  VerifyFailed,  // the verification found differences or got no answers
};

// Writes the program image into the program flash of a transmitter whose bootloader runs, reads it
// back to verify it, and switches the bootloader flag; the buttons of the page "Bootloader". Every
// result goes to the memo as one line (beginning with a blank); the progress bars follow the address.
//
// The boot block 0x0000..0x01FF is never written: a pass covers 0x0200..0x7FFF in 8-byte blocks, one
// data frame each. The pointer is set once per pass; the device advances it after every block.
class tProgrammingSequence {
 public:
  static constexpr uint32_t cFirstAddress = 0x0200;
  static constexpr uint32_t cLastAddress = 0x7FFF;
  static constexpr uint32_t cFlagBlock = 0xF000F8;  // EEPROM 0xF000F8..0xF000FF, the flag in the last byte

  tProgrammingSequence(tBootloaderProtocol& pProtocol, const tProgramMemory& pMemory,
                       tBootloaderOutput pOutput)
      : mProtocol(pProtocol), mMemory(pMemory), mOutput(std::move(pOutput)) {}

  // "Prog ProgrammMemory" (ticked at start): without it "Programmieren" does nothing.
  bool mProgProgrammMemory = true;

  // "Programmieren": the write pass and the verification pass.
  tProgramResult ButtonProgrammierenClick();
  // "Disable" (flag 0x00: the application starts at the next restart) and "Enable" (flag 0xFF).
  // True when the flag block was acknowledged.
  bool ButtonDisableBootloaderClick() { return WriteFlag(0x00); }
  bool ButtonEnableBootloaderClick() { return WriteFlag(0xFF); }

  // Switches a device that runs its application into its bootloader: the flag 0xFF through subindex
  // 0xFF of 0x20FF, a reset of the node, 200 ms wait. Failures are shown through pPrompter; the steps
  // go on regardless (a device already in its bootloader answers no SDO). True when the flag was
  // written and the reset sent, that is when the device was told to start its bootloader.
  static bool EnterBootloader(tCANopenDMU& pDMU, IPrompter& pPrompter);

 private:
  bool SetControl(uint32_t pPointer, uint8_t pControlByte);
  // The verification pass; false when it found a fault.
  bool Verify();
  bool WriteFlag(uint8_t pFlag);
  void Line(const QString& pText) const { mOutput.line(pText); }

  tBootloaderProtocol& mProtocol;
  const tProgramMemory& mMemory;
  tBootloaderOutput mOutput;
};
