#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The codes the program sends to unlock a transmitter's protected objects. They are settings of the
// main settings file, section [Access_Codes], keys ConfigurationAccessCode, MemoryAccessCode,
// CalibrationAccessCode and J1939ServiceKey, four ASCII characters each; an absent or malformed entry
// gives the code the transmitters are delivered with (device/AccessCodes.h).
struct tAccessCodes {
  uint32_t Configuration = 0;  // M-7*: node-ID and bit-rate changes
  uint32_t Memory = 0;         // M-7*: memory writes
  uint32_t Calibration = 0;    // TX-A: calibration objects
  std::array<char, 4> J1939ServiceKey{};

  // The codes the transmitters are delivered with.
  static tAccessCodes Delivered();
  // The codes of a settings file (missing file or entries: the delivered codes).
  static tAccessCodes FromSettings(const QString& iniFile);
};
