#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "canopen/LssSelectiveResult.h"

class tCANopenPEAK;

// The layer setting services of the development page "LSS" and of the command line: the identity of
// the addressed node read by SDO (0x1018 subindexes 1..4), and the mode switches of the LSS slaves
// (requests on 0x7E5, answers on 0x7E4, eight data bytes, byte 0 the command specifier).
class LssMaster {
 public:
  static constexpr uint32_t kRequestId = 0x7E5;
  static constexpr uint32_t kAnswerId = 0x7E4;
  static constexpr uint8_t kSwitchModeGlobal = 0x04;
  static constexpr uint8_t kSwitchModeSelectiveVendorId = 0x40;  // .. 0x43 serial number
  static constexpr uint8_t kSwitchModeSelectiveAnswer = 0x44;
  // The wait for the confirmation of switch mode selective, counted from the last request.
  static constexpr uint32_t kSelectiveWaitMs = 1000;
  // Frames already received when the wait ends are still taken in for at most this long.
  static constexpr uint32_t kDrainMs = 20;

  enum tLssMode : uint8_t { lmOperation = 0, lmConfiguration = 1 };

  // Vendor ID, product code, revision number, serial number.
  using tIdentity = std::array<uint32_t, 4>;
  // One identity word as an SDO upload gave it: the result code (0 ok, 1 abort, 2 driver, 3 time-out),
  // the value (the abort code after an abort) and the driver code.
  struct tIdentityWord {
    uint8_t result = 0;
    uint32_t value = 0;
    uint32_t canErr = 0;
  };

  explicit LssMaster(tCANopenPEAK& pMaster) : mMaster(pMaster) {}

  // Reads the four identity words of the addressed node, each on its own (a failure does not stop the
  // others).
  std::array<tIdentityWord, 4> ReadIdentity();
  // Sends switch mode global; returns the driver code of the write (0 = sent). No answer is awaited.
  uint32_t SwitchModeGlobal(tLssMode pMode);
  // Sends the four requests of switch mode selective for pIdentity and reads the bus until one second
  // after the last request, whatever arrives meanwhile.
  LssSelectiveResult SwitchModeSelective(const tIdentity& pIdentity);

  // An identity field's text as an unsigned 32-bit number: decimal, or hexadecimal after "$"; blanks
  // around it are ignored. False for anything else, including numbers beyond 32 bits and signs.
  static bool ParseIdentityField(const QString& pText, uint32_t& pValue);

 private:
  tCANopenPEAK& mMaster;
};
