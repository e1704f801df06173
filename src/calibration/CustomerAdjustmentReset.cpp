#include "calibration/CustomerAdjustmentReset.h"

#include <bit>
#include <cmath>

#include "calibration/CalibrationTexts.h"
#include "common/IPrompter.h"
#include "common/Utils.h"
#include "common/eSendaro.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

namespace {

// What a node needs after a reset before it answers again, as the factory calibration waits at its end.
constexpr double kRestartMs = 2000.0;

class Resetter {
 public:
  Resetter(tCANopenDMU& dmu, IPrompter& prompter) : mDMU(dmu), mPrompter(prompter) {}

  // Four bytes of pValue, least significant first, at pFirst.. (subindexes of 20FF, or EEPROM addresses).
  void writeBytes(int pFirst, uint32_t pValue, bool pOffset, int pCount = 4) {
    for (int i = 0; i < pCount; ++i) {
      const uint8_t adr = uint8_t(pFirst + i);
      uint32_t byte = (pValue >> (8 * i)) & 0xFF, err = 0;
      const uint8_t rc = mEEPROM ? mDMU.WriteMemory(mtEEPROM, adr, uint8_t(byte), err)
                                 : mDMU.W_Object(0x20FF, adr, byte, err, 0);
      if (rc != SDO_OK) fail(pOffset, adr);
    }
  }
  void fail(bool pOffset, int pAdr) {
    mOk = false;
    mPrompter.error(CalText::Text(pOffset ? CalText::ResetOffsetFailed : CalText::ResetScalingFailed) +
                    QString::number(pAdr));
  }

  // Resets the node and gives it the time to start again: it reads its stored values then.
  bool restart() {
    if (mDMU.ResetNode() != 0) return false;
    Delay(false, kRestartMs);
    return true;
  }
  void useEEPROM() { mEEPROM = true; }
  bool ok() const { return mOk; }
  void oldTXA();

 private:
  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  bool mEEPROM = false;
  bool mOk = true;
};

// A range limit in bar as the TX-A keeps its scaling points: bar x 100000, unsigned 32 bit.
uint32_t TXAScalingPoint(double pBar) {
  const double scaled = DeviceCoding::RoundToStep(pBar * 100000.0);
  if (!(scaled >= 0.0 && scaled <= 4294967295.0)) throw eSendaro(DeviceCoding::RangeErrorText());
  return uint32_t(scaled);
}

void Resetter::oldTXA() {
  // The communication settings survive the restore of the defaults: read, restore, write back.
  struct Carried {
    uint16_t index;
    uint8_t sub;
    uint32_t fallback;
    uint32_t value;
  };
  Carried c[] = {{0x100C, 0, 0, 0},     {0x100D, 0, 0, 0}, {0x1800, 5, 0, 0},
                 {0x1800, 1, 0x180, 0}, {0x1800, 2, 1, 0}, {0x1A00, 1, 0x91300120, 0},
                 {0x1A00, 0, 1, 0},     {0x2310, 0, 7, 0}, {0x1017, 0, 0, 0}};
  for (Carried& x : c) {
    uint32_t err = 0;
    if (mDMU.R_Object(x.index, x.sub, x.value, err) != SDO_OK) {
      x.value = x.fallback;
      fail(false, 0);
    }
  }
  c[3].value &= 0xFFF;  // of the COB-ID only the lower 12 bits are kept
  uint32_t err = 0;
  if (mDMU.RestoreParameters(err) != SDO_OK) fail(false, 0);
  // The defaults (a neutral adjustment among them) become the working values only at a reset; a store
  // before it would save the old adjustment again.
  if (!restart()) fail(false, 0);
  auto write = [&](uint16_t index, uint8_t sub, uint32_t value) {
    uint32_t data = value, e = 0;
    if (mDMU.W_Object(index, sub, data, e, 0) != SDO_OK) fail(false, 0);
  };
  write(0x100C, 0, c[0].value);
  write(0x100D, 0, c[1].value);
  write(0x1800, 5, c[2].value);
  write(0x1800, 1, c[3].value & 0xF80);
  write(0x1800, 2, c[4].value);
  write(0x1A00, 0, 0);
  write(0x1A00, 1, c[5].value);
  write(0x1A00, 0, c[6].value);
  write(0x2310, 0, c[7].value);
  write(0x1017, 0, c[8].value);
  if (mDMU.StoreParameters(err) != SDO_OK) fail(false, 0);
}

}  // namespace

bool ResetCustomerAdjustment(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  Resetter r(pDMU, pPrompter);
  const tDMUType t = pDMU.DMUType();
  if (t == dtTXA && pDMU.RevisionNumber() <= QLatin1String("01.07")) {
    r.oldTXA();
  } else if (t == dtTXA) {
    r.writeBytes(118, 0, true);
    r.writeBytes(122, TXAScalingPoint(pDMU.SpanStartInBar()), false);
    r.writeBytes(126, TXAScalingPoint(pDMU.SpanEndInBar()), false);
  } else if (t == dtTXAV1) {
    r.writeBytes(81, 0, true, 2);
  } else if (IsTXBFamily(t)) {
    r.writeBytes(195, 0, true);
    r.writeBytes(187, std::bit_cast<uint32_t>(float(pDMU.SpanStartInBar())), false);
    r.writeBytes(191, std::bit_cast<uint32_t>(float(pDMU.SpanEndInBar())), false);
  } else if (t == dtM7X) {
    r.useEEPROM();
    r.writeBytes(60, 0, true);
    r.writeBytes(64, std::bit_cast<uint32_t>(float(pDMU.SpanStart())), false);
    r.writeBytes(68, std::bit_cast<uint32_t>(float(pDMU.SpanEnd())), false);
  }
  return r.ok();
}

bool ResetCustomerAdjustmentNow(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  const bool written = ResetCustomerAdjustment(pDMU, pPrompter);
  // The adjustment written into the memory is read at a reset: without one the old adjustment would go
  // on shaping the reading, and a "store" would save it over the neutral one.
  const uint32_t rc = pDMU.ResetNode();
  if (rc != 0) {
    pPrompter.error(CalText::Text(CalText::ResetFailed) + tCANopenPEAK::DecodePEAKError(rc) +
                    QLatin1Char('\n') + CalText::Text(CalText::ActiveAtNextReset));
    return false;
  }
  Delay(false, kRestartMs);
  return written;
}
