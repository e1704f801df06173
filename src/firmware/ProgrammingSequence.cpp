/*
 * Drives the bootloader through a control byte that sets pointer and mode, followed by 8-byte data
 * exchanges. Programming sends the image from mMemory block by block and, only if every block was
 * acknowledged, reads the same range back and compares it. The flag is written by the same two
 * steps at its own address. EnterBootloader is separate: it works through the device object and
 * shows its errors in the prompter instead of the memo.
 */
#include "firmware/ProgrammingSequence.h"

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/Utils.h"
#include "common/tCancelToken.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

QString Adr(uint32_t pAddress) {
  return QStringLiteral("$%1").arg(pAddress, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// Both outcomes are written to the memo here, so callers only have to stop on false.
bool tProgrammingSequence::SetControl(uint32_t pPointer, uint8_t pControlByte) {
  uint32_t canErr = 0;
  switch (mProtocol.SetControlByte(pPointer, pControlByte, canErr)) {
    case SDO_OK:
      Line(T(575));
      return true;
    case SDO_DRIVER_ERROR:
      Line(QLatin1Char(' ') + tCANopenPEAK::DecodePEAKError(canErr));
      return false;
    default:
      Line(T(576));
      return false;
  }
}

tProgramResult tProgrammingSequence::ButtonProgrammierenClick() {
  if (!mProgProgrammMemory) return tProgramResult::NotRun;
  const int lo = int(cFirstAddress), hi = int(cLastAddress);
  mOutput.setProgress(lo, hi, lo);

  if (!SetControl(cFirstAddress, cbProgram)) return tProgramResult::NoBootloader;
  Line(T(577));
  uint8_t block[8];
  uint32_t canErr = 0;
  // The last block starts at 0x7FF8 and ends exactly at 0x7FFF; the next start, 0x8000, ends the
  // loop after 4032 blocks.
  for (uint32_t address = cFirstAddress; address < cLastAddress; address += 8) {
    mOutput.setProgress(lo, hi, int(address));
    for (int i = 0; i < 8; ++i) block[i] = mMemory[address + i];
    const uint8_t rc = mProtocol.SetDataBytes(block, canErr);
    // The first failure ends the pass: data frames carry no address, so after an unacknowledged
    // block it is uncertain where the next one would land.
    if (rc == SDO_DRIVER_ERROR) {
      Line(T(578) + Adr(address) + tCANopenPEAK::DecodePEAKError(canErr));
      return tProgramResult::WriteFailed;
    }
    if (rc != SDO_OK) {
      Line(T(579) + Adr(address));
      return tProgramResult::WriteFailed;
    }
  }
  mOutput.setProgress(lo, hi, lo);
  Line(T(580));

  return Verify() ? tProgramResult::Ok : tProgramResult::VerifyFailed;
}

bool tProgrammingSequence::Verify() {
  const int lo = int(cFirstAddress), hi = int(cLastAddress);
  // A refused control byte also returns false, so the caller reports VerifyFailed although the
  // write pass was complete.
  if (!SetControl(cFirstAddress, cbVerify)) return false;
  Line(T(581));
  bool clean = true;
  // After a block without answer the device may still answer it later, and a read answer carries no
  // address: the pointer is set again before the next block, and its acknowledgement (of another
  // kind than the data answers) shows that the device has caught up.
  bool inStep = true;
  uint8_t block[8];
  uint32_t canErr = 0;
  for (uint32_t address = cFirstAddress; address < cLastAddress; address += 8) {
    // A cancelled pass counts as failed because the remaining blocks were not compared.
    if (tCancelToken::CurrentCancelled()) return false;
    mOutput.setProgress(lo, hi, int(address));
    uint8_t rc = SDO_OK;
    // If this fails, the read is skipped, the error is reported for this block, and inStep stays
    // false so that the next block tries again.
    if (!inStep) rc = mProtocol.SetControlByte(address, cbVerify, canErr);
    if (rc == SDO_OK) rc = mProtocol.GetDataBytes(block, canErr);
    inStep = rc == SDO_OK;
    if (rc == SDO_OK) {
      for (uint32_t i = 0; i < 8; ++i) {
        // Each differing byte gets its own line, and the pass goes on so that the memo shows all
        // differences found.
        if (block[i] == mMemory[address + i]) continue;
        Line(T(582) + Adr(address + i));
        clean = false;
      }
    } else if (rc == SDO_DRIVER_ERROR) {
      Line(T(578) + Adr(address) + tCANopenPEAK::DecodePEAKError(canErr));
      clean = false;
    } else {
      Line(T(579) + Adr(address));
      clean = false;
    }
  }
  mOutput.setProgress(lo, hi, lo);
  if (clean) Line(T(583));
  return clean;
}

bool tProgrammingSequence::WriteFlag(uint8_t pFlag) {
  // The pointer goes to the start of the block; the flag, as eighth byte, lands at 0xF000F8 + 7 =
  // 0xF000FF.
  if (!SetControl(cFlagBlock, cbProgram)) return false;
  Line(T(584));
  // The seven bytes below the flag are rewritten with 0xFF.
  const uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, pFlag};
  uint32_t canErr = 0;
  switch (mProtocol.SetDataBytes(block, canErr)) {
    case SDO_OK:
      Line(T(585));
      return true;
    case SDO_DRIVER_ERROR:
      Line(T(578) + QStringLiteral("$F000FF") + tCANopenPEAK::DecodePEAKError(canErr));
      return false;
    default:
      Line(T(579) + QStringLiteral("$F000F0"));
      return false;
  }
}

bool tProgrammingSequence::EnterBootloader(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  uint32_t data = 0xFF, canErr = 0;
  const uint8_t rc = pDMU.W_Object(0x20FF, 0xFF, data, canErr, 0);
  if (rc != SDO_OK) ShowDeviceError(pPrompter, rc, data, canErr, pDMU.mNodeID);
  const uint32_t resetErr = pDMU.ResetNode();
  if (resetErr != CAN_ERR_OK) pPrompter.error(tCANopenPEAK::DecodePEAKError(resetErr));
  Delay(true, 200);
  return rc == SDO_OK && resetErr == CAN_ERR_OK;
}
