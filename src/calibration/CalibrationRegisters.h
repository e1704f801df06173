#pragma once

#include <cstdint>

#include "device/DMUTypes.h"

class tCANopenDMU;
class IPrompter;

// Which calibration registers a device type has: the integer registers ZS and FS (TX-A family,
// M-7*), the float coefficients KA and KB (TX-B family), or none.
enum class tRegisterFamily { None, Integer, Float };
tRegisterFamily RegisterFamilyOf(tDMUType pType);

// The transmitter's own calibration registers, its raw signal (the field value) and the activation of
// written registers. Every register byte is a transfer of its own. Register reads and writes report
// nothing themselves; the field value and the activation report their failures through the prompter.
// A register operation for a type outside both families raises "Nicht erlaubter DMU-Typ!".
class tCalibrationRegisters {
 public:
  tCalibrationRegisters(tCANopenDMU& pDMU, IPrompter& pPrompter) : mDMU(pDMU), mPrompter(pPrompter) {}

  bool ReadZS(int32_t& pValue);
  bool ReadFS(int32_t& pValue);
  bool ReadKA(float& pValue);
  bool ReadKB(float& pValue);
  // Out of range (0..65535 on the TX-A family, -32768..32767 on the M-7*) raises the range error before
  // any byte is written. Writing stops at the first failed byte. A cancelled job writes no register; a
  // register begun is written to its last byte whatever the job's token says.
  bool WriteZS(int32_t pValue);
  bool WriteFS(int32_t pValue);
  bool WriteKA(float pValue);
  bool WriteKB(float pValue);

  bool ReadFieldValue(uint16_t& pSignal);
  // ISE reset (TX-A family before revision "01.10") or NMT reset, then 2000 ms with events processed.
  bool ActivateRegisters();

 private:
  bool ReadInteger(bool pSpan, int32_t& pValue);
  bool WriteInteger(bool pSpan, int32_t pValue);
  bool ReadFloat(uint8_t pFirstSub, float& pValue);
  bool WriteFloat(uint8_t pFirstSub, float pValue);

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
};
