/*
 * Simulates what the transmitter types share: measurement, customer adjustment, parameter storage
 * and PDO sending. The applied pressure becomes a field value in counts, shifted by the
 * calibration registers, then a measured value, then the displayed pressure after scaling and
 * offset. Two layers of state exist side by side: the memory cells, which a full load reads, and
 * the working values in dictionary and members, which saving writes back. Derived constructors add
 * their objects to the list of stored parameters, so finishSetup must run after them to load the
 * working values. From then on reset reloads from the cells, while handleFrame and poll send the
 * mapped PDO.
 */
#include "sim/transmitters/SimTransmitter.h"

#include <bit>
#include <cmath>

namespace sim {

namespace {

// 1 bar in the unit of this index (the force and mass units use the pressure entry of their index).
constexpr double kBarFactor[] = {100000.0, 1.0, 1.01972, 10197.2, 0.750064, 0.986923, 14.50377};
// Runs parallel to kBarFactor: one unitIndex selects from both tables, so a new unit needs an
// entry in each and a new modulus where they are read.
constexpr uint32_t kPressureCodes[] = {0x22, 0x4E, 0xA1, 0xA2, 0xA3, 0xA4, 0xAB};
// Complete object values for units that are not pressures; unitObjectValue returns them unshifted.
constexpr uint32_t kForceValues[] = {0x00020000, 0x00210000, 0x004C0000, 0x03210000};

// Effect of one register count on the field value: gain for the span register, counts for the zero
// register. Raising FS by 100 widens the signal by 0.5 %, raising ZS by 100 lifts it by 50 counts.
constexpr double kGainPerFS = 1.0 / 20000.0;
constexpr double kCountsPerZS = 0.5;
constexpr double kGainPerKB = 0.005;
constexpr double kCountsPerKA = 0.5;

}  // namespace

// Prepares memory cells and the objects common to the types. The registers written here are not
// yet active: fieldValue works with mZero and mSpan, which activateRegisters fills during
// loadFromMemory.
SimTransmitter::SimTransmitter(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup,
                               const Layout& layout)
    : SimCanOpenNode(bus, nodeId),
      mSetup(setup),
      mLayout(layout),
      mLss(*this, [this](uint8_t id, uint8_t rate) {
        // A layout without cells for both settings makes the LSS store service report that it
        // cannot store.
        if (mLayout.nodeId < 0 || mLayout.bitRate < 0) return false;
        putCells(kPrimary, mLayout.nodeId, 1, id);
        putCells(kPrimary, mLayout.bitRate, 1, rate);
        return true;
      }) {
  mAppliedBar = setup.pressureBar;
  mTemperatureC = setup.temperatureC;
  if (setup.decimals >= 0) {
    mDecimals = setup.decimals;
  } else {
    // Picks the decimals from the larger range limit so that about five digits result: -1..16 has
    // magnitude 1 and gets 3 decimals, 250 gets 2. A limit of 0.25 would give 5 and is clamped to
    // 4. A range of 0..0 skips the logarithm, which has no finite value there.
    const double biggest = std::max(std::fabs(setup.spanStart), std::fabs(setup.spanEnd));
    const int magnitude = biggest > 0 ? int(std::floor(std::log10(biggest))) : 0;
    mDecimals = std::clamp(4 - magnitude, 0, 4);
  }
  mScaleA = setup.spanStart;
  mScaleB = setup.spanEnd;

  find(0x1010, 1)->onWrite = [this](uint32_t data) -> uint32_t {
    // The signature is the ASCII text "save", low byte first. Both the inherited parameter storage
    // and the memory cells are then written, because loadFromMemory reads the cells.
    if (data != 0x65766173) return kAbortNotStored;
    saveParameters();
    saveToMemory();
    return 0;
  };
  find(0x1011, 1)->onWrite = [this](uint32_t data) -> uint32_t {
    // The signature is "load", low byte first. restoreFactoryToMemory changes the cells alone, so
    // the running adjustment stays as it is until the next full load.
    if (data != 0x64616F6C) return kAbortNotStored;
    restoreFactoryParameters();
    restoreFactoryToMemory();
    return 0;
  };
  define(0x1002, 0, 0, 4, Access::ReadOnly);
  define(0x1005, 0, 0x80, 4, Access::ReadWrite);
  define(0x1800, 0, 5, 1, Access::Const);
  // COB-ID of the first transmit PDO: always 0x180 + node ID; the default values can be written back.
  Object& cobId = define(0x1800, 1, 0, 4, Access::ReadWrite);
  // Computed at each read, so the identifier follows a change of node ID.
  cobId.onRead = [this] { return 0x180u + this->nodeId(); };
  cobId.onWrite = [this](uint32_t data) -> uint32_t {
    // For node 5 this accepts 0x180 and 0x185. Nothing is stored, as the identifier is derived
    // from the node ID.
    return (data == 0x180u || data == 0x180u + this->nodeId()) ? 0 : kAbortParameter;
  };
  define(0x1A00, 0, 1, 1, Access::ReadWrite);

  // Factory calibration registers, moved by the drift of the setup.
  const double drift = setup.driftPercent / 100.0;
  // The zero shift cancels the gain error at the end of the range. A drift of 1 % gives gain 1.01
  // and -500 counts: the range start reads 9500 instead of 10000, while the range end stays at
  // 10000 + 50500 - 500 = 60000.
  const double zeroCounts = -drift * 50000.0;
  if (layout.registers == RegisterCoding::FloatLowFirst) {
    // Inverse of the correction in fieldValue: a drift of 1 % lowers KA by 1000 and raises KB by
    // 2.
    const float ka = float(kFactoryKA + zeroCounts / kCountsPerKA);
    const float kb = float(kFactoryKB + drift / kGainPerKB);
    putCells(layout.registerMemory, layout.zeroRegister, 4, std::bit_cast<uint32_t>(ka));
    putCells(layout.registerMemory, layout.spanRegister, 4, std::bit_cast<uint32_t>(kb));
  } else if (layout.registers != RegisterCoding::None) {
    for (int i = 0; i < 2; ++i) {
      const int cell = i == 0 ? layout.zeroRegister : layout.spanRegister;
      const double value = i == 0 ? kFactoryZS + zeroCounts / kCountsPerZS : kFactoryFS + drift / kGainPerFS;
      // Going through int32_t wraps a negative register into two's complement: -200 is stored as
      // 0xFF38, which the S16 coding reads back as -200.
      const uint16_t v = uint16_t(int32_t(std::lround(value)));
      if (layout.registers == RegisterCoding::U16HighFirst) {
        setMemoryByte(layout.registerMemory, cell, uint8_t(v >> 8));
        setMemoryByte(layout.registerMemory, cell + 1, uint8_t(v));
      } else {
        putCells(layout.registerMemory, cell, 2, v);
      }
    }
  }
  // Gives the adjustment cells valid content, since the first full load reads them.
  writeNeutralAdjustment();
}

double SimTransmitter::appliedInUnit() const {
  // The modulo keeps a large index inside the table. For force and mass units the pressure factor
  // of the same index applies.
  return mAppliedBar * kBarFactor[mSetup.unitIndex % 7];
}

double SimTransmitter::fieldValue() const {
  const double span = mSetup.spanEnd - mSetup.spanStart;
  // A range without width has no slope; the value for the range start is returned instead of
  // dividing by zero.
  if (span == 0.0) return 10000.0;
  double gain = 1.0;
  double zero = 0.0;
  if (mLayout.registers == RegisterCoding::FloatLowFirst) {
    // Registers act as differences from their factory values, so an undrifted device has gain 1
    // and zero shift 0.
    gain += (mSpan - kFactoryKB) * kGainPerKB;
    zero = (mZero - kFactoryKA) * kCountsPerKA;
  } else if (mLayout.registers != RegisterCoding::None) {
    gain += (mSpan - kFactoryFS) * kGainPerFS;
    zero = (mZero - kFactoryZS) * kCountsPerZS;
  }
  // The range maps to 10000..60000 counts: with 0..10 bar, 5 bar applied and factory registers the
  // result is 35000. The gain turns around the range start, whereas the zero shift moves the whole
  // line.
  return 10000.0 + 50000.0 * (appliedInUnit() - mSetup.spanStart) / span * gain + zero;
}

uint16_t SimTransmitter::fieldValueDigits() const {
  // Clamping comes before rounding and the cast, so 70000 counts saturate at 65535 instead of
  // wrapping to 4464.
  return uint16_t(std::lround(std::clamp(fieldValue(), 0.0, 65535.0)));
}

double SimTransmitter::measuredInUnit() const {
  // The clamp also limits the measured value: a 0..10 range runs from -2 to about 11.1, whatever
  // pressure is applied. The counts are not rounded here.
  const double fv = std::clamp(fieldValue(), 0.0, 65535.0);
  return mSetup.spanStart + (fv - 10000.0) / 50000.0 * (mSetup.spanEnd - mSetup.spanStart);
}

double SimTransmitter::pressureInUnit() const {
  const double span = mSetup.spanEnd - mSetup.spanStart;
  const double m = measuredInUnit();
  // Maps the range start to mScaleA and the range end to mScaleB. With range 0..10, scaling 0..20
  // and offset 1, a measured 5 becomes 10 and is shown as 9.
  const double scaled = span == 0.0 ? m : mScaleA + (m - mSetup.spanStart) * (mScaleB - mScaleA) / span;
  return scaled - mOffset;
}

uint32_t SimTransmitter::unitObjectValue(bool codeInByte1) const {
  if (!mSetup.unitIsPressure) return kForceValues[mSetup.unitIndex % 4];
  const uint32_t code = kPressureCodes[mSetup.unitIndex % 7];
  return codeInByte1 ? code << 8 : code << 16;
}

// Four ASCII digits, two for each version part, with the first character in the lowest byte:
// 0x0001000A gives "0110". The modulo keeps each part at two digits.
uint32_t SimTransmitter::versionText(uint32_t revision) {
  const uint32_t major = (revision >> 16) % 100, minor = (revision & 0xFFFF) % 100;
  return uint32_t('0' + major / 10) | uint32_t('0' + major % 10) << 8 | uint32_t('0' + minor / 10) << 16 |
         uint32_t('0' + minor % 10) << 24;
}

// --- memory cells ---------------------------------------------------------------------------------

void SimTransmitter::putCells(int memory, int cell, int size, uint32_t value) {
  // A negative cell means the layout has no place for the value; the write is dropped, so callers
  // need not check.
  if (cell < 0) return;
  // Low byte first: 1000 (0x03E8) is stored as 0xE8, 0x03.
  for (int i = 0; i < size; ++i) setMemoryByte(memory, cell + i, uint8_t(value >> (8 * i)));
}

uint32_t SimTransmitter::getCells(int memory, int cell, int size) const {
  // This 0 looks like a stored 0, so loadFromMemory and loadAdjustment check for a negative cell
  // themselves.
  if (cell < 0) return 0;
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= uint32_t(memoryByte(memory, cell + i)) << (8 * i);
  return v;
}

void SimTransmitter::putText(int memory, int cell, const char* text, int size) {
  // Copies without looking for a terminator, so the text must hold at least size characters.
  for (int i = 0; i < size; ++i) setMemoryByte(memory, cell + i, uint8_t(text[i]));
}

// The object has a working value apart from its cell. A write changes the working value,
// saveToMemory copies it to the cell, and a reset that covers the object brings the cell's content
// back, dropping unsaved changes.
SimCanOpenNode::Object& SimTransmitter::defineStored(uint16_t index, uint8_t sub, uint8_t size, int cell,
                                                     uint32_t factory, Guard guard) {
  Object& o = define(index, sub, factory, size, Access::ReadWrite);
  o.onWrite = [this, index, sub, size, guard](uint32_t data) -> uint32_t {
    // An empty guard means the object is not locked; calling it would throw.
    if (guard)
      if (const uint32_t abort = guard()) return abort;
    // Rejects values too wide for the object, such as 0x100 for one byte. Four-byte objects skip
    // the test because shifting a 32-bit value by 32 is undefined.
    if (size < 4 && (data >> (8 * size)) != 0) return kAbortParameter;
    setValue(index, sub, data);
    return 0;
  };
  mStored.push_back({index, sub, size, cell, factory});
  putCells(kPrimary, cell, size, factory);
  return o;
}

// The object is a direct view of the cells: reads and writes reach the memory at once, with no
// working copy. The returned reference lets a caller replace a handler, as
// defineCommunicationCells does.
SimCanOpenNode::Object& SimTransmitter::defineCells(uint16_t index, uint8_t sub, uint8_t size, int memory,
                                                    int cell, bool writable, Guard guard) {
  Object& o = define(index, sub, 0, size, writable ? Access::ReadWrite : Access::ReadOnly);
  o.onRead = [this, memory, cell, size] { return getCells(memory, cell, size); };
  o.onWrite = [this, memory, cell, size, guard](uint32_t data) -> uint32_t {
    if (guard)
      if (const uint32_t abort = guard()) return abort;
    if (size < 4 && (data >> (8 * size)) != 0) return kAbortParameter;
    putCells(memory, cell, size, data);
    return 0;
  };
  return o;
}

void SimTransmitter::defineMemoryObject(uint16_t index, int memory, int subOffset, Guard writeGuard) {
  // With offset 1, subindex 0 holds the count 255 and subindexes 1 to 255 reach cells 0 to 254.
  // With offset 0, subindex 0 is cell 0 and no count exists.
  if (subOffset > 0) define(index, 0, uint32_t(256 - subOffset), 1, Access::Const);
  // The counter is an int because a uint8_t would wrap after 255 and the loop would not end.
  for (int sub = subOffset; sub <= 255; ++sub)
    defineCells(index, uint8_t(sub), 1, memory, sub - subOffset, true, writeGuard);
}

// --- objects of the TX-B family and the M-7* -----------------------------------------------------------

void SimTransmitter::defineStoredUserBlock() {
  defineStored(0x100C, 0, 2, 0x83, 0);
  defineStored(0x100D, 0, 1, 0x85, 0);
  defineStored(0x1017, 0, 2, 0x86, 0);
  defineStored(0x1800, 2, 1, 0x8A, 254);
  defineStored(0x1800, 5, 2, 0x8B, 1000);
  // Maps object 0x6130, subindex 1, with 32 bits, which defineProfileObjects creates.
  defineStored(0x1A00, 1, 4, 0x8D, 0x61300120);
  defineStored(0x1A00, 0, 1, 0x9F, 1);
  defineStored(0x61A0, 1, 1, 0x9D, 0);
  // The derived types that use this block start by themselves after an application reset when this
  // value is not 0.
  defineStored(0x2330, 0, 1, 0xA2, 0);
}

void SimTransmitter::defineCommunicationCells(Guard guard) {
  const int nodeCell = mLayout.nodeId;
  const int rateCell = mLayout.bitRate;
  // The handler set here replaces the one from defineCells, so it has to check the guard itself.
  // It changes the cell alone; the node keeps its present ID until reset reads the cell.
  defineCells(0x2320, 0, 1, kPrimary, nodeCell, true).onWrite = [this, guard,
                                                                 nodeCell](uint32_t v) -> uint32_t {
    if (guard)
      if (const uint32_t abort = guard()) return abort;
    // Same limits as in reset, which ignores a cell outside 1..127.
    if (v < 1 || v > 127) return kAbortParameter;
    setMemoryByte(kPrimary, nodeCell, uint8_t(v));
    return 0;
  };
  defineCells(0x2321, 0, 1, kPrimary, rateCell, true).onWrite = [this, guard,
                                                                 rateCell](uint32_t v) -> uint32_t {
    if (guard)
      if (const uint32_t abort = guard()) return abort;
    if (v > 7) return kAbortParameter;
    setMemoryByte(kPrimary, rateCell, uint8_t(v));
    return 0;
  };
}

void SimTransmitter::defineProfileObjects(Encode encode, Decode decode) {
  define(0x6130, 1, 0, 4, Access::ReadOnly).onRead = [this, encode] { return encode(pressureInUnit()); };
  // Field value shifted up by four bits: 35000 counts read as 560000.
  define(0x2080, 0, 0, 4, Access::ReadOnly).onRead = [this] { return uint32_t(fieldValueDigits()) * 16u; };
  // The range is encoded once with the function that also encodes the pressure, so both share one
  // scaling; customer adjustment does not change it.
  define(0x6148, 1, encode(mSetup.spanStart), 4, Access::Const);
  define(0x6149, 1, encode(mSetup.spanEnd), 4, Access::Const);
  define(0x6131, 1, unitObjectValue(false), 4, Access::Const);
  define(0x6132, 1, uint32_t(decimals()), 1, Access::Const);
  defineAdjustment(0x6124, 0x6121, 0x6123, encode, decode);
  defineAutozero();
}

// --- customer adjustment ------------------------------------------------------------------------------

void SimTransmitter::defineAdjustment(uint16_t offsetIndex, uint16_t scale1Index, uint16_t scale2Index,
                                      Encode encode, Decode decode, Guard guard) {
  define(offsetIndex, 1, 0, 4, Access::ReadWrite);
  find(offsetIndex, 1)->onRead = [this, encode] { return encode(mOffset); };
  find(offsetIndex, 1)->onWrite = [this, decode, guard](uint32_t data) -> uint32_t {
    if (guard)
      if (const uint32_t abort = guard()) return abort;
    const double v = decode(data);
    // A float object can carry NaN or infinity, which would spread into each later pressure value.
    if (!std::isfinite(v)) return kAbortParameter;
    mOffset = v;
    return 0;
  };
  for (int point = 0; point < 2; ++point) {
    const uint16_t index = point == 0 ? scale1Index : scale2Index;
    define(index, 1, 0, 4, Access::ReadWrite);
    find(index, 1)->onRead = [this, encode, point] { return encode(point == 0 ? mScaleA : mScaleB); };
    find(index, 1)->onWrite = [this, decode, guard, point](uint32_t data) -> uint32_t {
      if (guard)
        if (const uint32_t abort = guard()) return abort;
      const double v = decode(data);
      if (!std::isfinite(v)) return kAbortParameter;
      teachScaling(point == 1, v);
      return 0;
    };
  }
}

void SimTransmitter::teachScaling(bool second, double value) {
  // The written value is the pressure actually applied; the device pairs it with what it measures now.
  const double span = mSetup.spanEnd - mSetup.spanStart;
  // Without a range width neither a slope nor a scaling can be derived.
  if (span == 0.0) return;
  const double m = measuredInUnit();
  // pressureInUnit subtracts the offset after scaling, so it is added here to make the reading
  // equal the written value.
  const double target = value + mOffset;
  double anchorM = mSetup.spanStart;
  double anchorV = mScaleA;
  double slope = (mScaleB - mScaleA) / span;
  if (!second) {
    // The first point keeps the slope and shifts the line. With range and scaling 0..10, writing 0
    // at a measured 0.1 gives a scaling of -0.1..9.9. The pair is remembered for the second point.
    mPoint1Taught = true;
    mPoint1Measured = m;
    mPoint1Value = target;
    anchorM = m;
    anchorV = target;
  } else {
    // The second point turns the line around the taught first point or, if there is none, around
    // the range start with its present scaled value.
    if (mPoint1Taught) {
      anchorM = mPoint1Measured;
      anchorV = mPoint1Value;
    }
    // Continuing the example, writing 8.4 at a measured 8.1 gives slope 8.4 / 8.0 = 1.05 and a
    // scaling of -0.105..10.395. If both points were measured at practically the same pressure,
    // the division would explode, so the line is only shifted through the new point.
    if (std::fabs(m - anchorM) > 1e-9 * std::max(1.0, std::fabs(span)))
      slope = (target - anchorV) / (m - anchorM);
    else {
      anchorM = m;
      anchorV = target;
    }
  }
  // The line is kept as its values at the two range ends, so it is extended from the anchor to
  // both.
  mScaleA = anchorV + (mSetup.spanStart - anchorM) * slope;
  mScaleB = anchorV + (mSetup.spanEnd - anchorM) * slope;
}

void SimTransmitter::defineAutozero(Guard guard) {
  define(0x6125, 1, 0, 4, Access::WriteOnly).onWrite = [this, guard](uint32_t data) -> uint32_t {
    if (guard)
      if (const uint32_t abort = guard()) return abort;
    if (data != 0x6F72657A) return kAbortParameter;  // "zero"
    // Adding the old offset back yields the scaled value before offset, so repeated autozeros do
    // not accumulate. The reading becomes the range start: a scaled 0.2 in a 0..10 range gives
    // offset 0.2, whatever the offset was before.
    mOffset = pressureInUnit() + mOffset - mSetup.spanStart;
    return 0;
  };
}

void SimTransmitter::storeAdjustment() {
  const double factor = kBarFactor[mSetup.unitIndex % 7];
  auto put = [&](int cell, double unitValue) {
    switch (mLayout.adjust) {
      case AdjustCoding::BarE5Int32:
        // Converted to bar and counted in steps of 1e-5: 1.5 bar is stored as 150000.
        putCells(kPrimary, cell, 4, uint32_t(int32_t(std::llround(unitValue / factor * 1e5))));
        break;
      case AdjustCoding::UnitInt16:
        // Stays in the device unit, scaled by the decimals: 1.25 with three decimals is stored as
        // 1250 in two cells.
        putCells(kPrimary, cell, 2, uint16_t(int16_t(std::lround(unitValue * std::pow(10.0, mDecimals)))));
        break;
      case AdjustCoding::BarFloat:
        putCells(kPrimary, cell, 4, std::bit_cast<uint32_t>(float(unitValue / factor)));
        break;
      case AdjustCoding::UnitFloat:
        putCells(kPrimary, cell, 4, std::bit_cast<uint32_t>(float(unitValue)));
        break;
      case AdjustCoding::None:
        break;
    }
  };
  put(mLayout.offset, mOffset);
  put(mLayout.scale1, mScaleA);
  put(mLayout.scale2, mScaleB);
}

void SimTransmitter::loadAdjustment() {
  const double factor = kBarFactor[mSetup.unitIndex % 7];
  auto get = [&](int cell, double fallback) -> double {
    // Without a cell the neutral value applies: offset 0 or the range limit.
    if (cell < 0) return fallback;
    double v = fallback;
    switch (mLayout.adjust) {
      case AdjustCoding::BarE5Int32:
        v = double(int32_t(getCells(kPrimary, cell, 4))) / 1e5 * factor;
        break;
      case AdjustCoding::UnitInt16:
        v = double(int16_t(getCells(kPrimary, cell, 2))) / std::pow(10.0, mDecimals);
        break;
      case AdjustCoding::BarFloat:
        v = double(std::bit_cast<float>(getCells(kPrimary, cell, 4))) * factor;
        break;
      case AdjustCoding::UnitFloat:
        v = double(std::bit_cast<float>(getCells(kPrimary, cell, 4)));
        break;
      case AdjustCoding::None:
        break;
    }
    // Raw memory writes can leave any bit pattern in a float cell; 0xFFFFFFFF, for instance, is
    // NaN and yields the neutral value.
    return std::isfinite(v) ? v : fallback;
  };
  mOffset = get(mLayout.offset, 0.0);
  mScaleA = get(mLayout.scale1, mSetup.spanStart);
  mScaleB = get(mLayout.scale2, mSetup.spanEnd);
  // The taught point belongs to the scaling just replaced and must not anchor a later second
  // point.
  mPoint1Taught = false;
}

void SimTransmitter::writeNeutralAdjustment() {
  // storeAdjustment reads the members, so they are swapped for neutral values during the call and
  // put back. The running measurement keeps its adjustment.
  const double offset = mOffset, a = mScaleA, b = mScaleB;
  mOffset = 0.0;
  mScaleA = mSetup.spanStart;
  mScaleB = mSetup.spanEnd;
  storeAdjustment();
  mOffset = offset;
  mScaleA = a;
  mScaleB = b;
}

void SimTransmitter::activateRegisters() {
  const int mem = mLayout.registerMemory;
  switch (mLayout.registers) {
    case RegisterCoding::U16HighFirst:
      // Unsigned, high byte first: cells 0x13, 0x88 give 5000.
      mZero = memoryByte(mem, mLayout.zeroRegister) << 8 | memoryByte(mem, mLayout.zeroRegister + 1);
      mSpan = memoryByte(mem, mLayout.spanRegister) << 8 | memoryByte(mem, mLayout.spanRegister + 1);
      break;
    case RegisterCoding::S16LowFirst:
      // The cast to int16_t restores the sign, which getCells does not extend.
      mZero = int16_t(getCells(mem, mLayout.zeroRegister, 2));
      mSpan = int16_t(getCells(mem, mLayout.spanRegister, 2));
      break;
    case RegisterCoding::FloatLowFirst:
      mZero = std::bit_cast<float>(getCells(mem, mLayout.zeroRegister, 4));
      mSpan = std::bit_cast<float>(getCells(mem, mLayout.spanRegister, 4));
      // A register that is not a finite number falls back to its factory coefficient, each one
      // separately.
      if (!std::isfinite(mZero)) mZero = kFactoryKA;
      if (!std::isfinite(mSpan)) mSpan = kFactoryKB;
      break;
    case RegisterCoding::None:
      break;
  }
}

// --- storage and reset --------------------------------------------------------------------------------

void SimTransmitter::saveToMemory() {
  for (const Stored& s : mStored) putCells(kPrimary, s.cell, s.size, value(s.index, s.sub));
  storeAdjustment();
}

void SimTransmitter::restoreFactoryToMemory() {
  for (const Stored& s : mStored) putCells(kPrimary, s.cell, s.size, s.factory);
  writeNeutralAdjustment();
}

void SimTransmitter::loadFromMemory(bool communicationOnly) {
  for (const Stored& s : mStored) {
    // A communication reset reloads just the objects 0x1000 to 0x1FFF; other parameters,
    // adjustment and registers keep their working values.
    if (communicationOnly && (s.index < 0x1000 || s.index > 0x1FFF)) continue;
    setValue(s.index, s.sub, s.cell < 0 ? s.factory : getCells(kPrimary, s.cell, s.size));
  }
  if (communicationOnly) return;
  loadAdjustment();
  activateRegisters();
}

void SimTransmitter::finishSetup() {
  // reset takes node ID and bit rate from these cells, so they must hold the present settings
  // before the first one.
  putCells(kPrimary, mLayout.nodeId, 1, nodeId());
  putCells(kPrimary, mLayout.bitRate, 1, bitRateIndex());
  loadFromMemory();
}

void SimTransmitter::reset(bool application) {
  if (mLayout.nodeId >= 0) {
    const uint8_t id = memoryByte(kPrimary, mLayout.nodeId);
    // An invalid cell is ignored, and the node then keeps its ID unless LSS has a pending one.
    if (id >= 1 && id <= 127) setPendingNodeId(id);
  }
  if (mLayout.bitRate >= 0) {
    const uint8_t index = memoryByte(kPrimary, mLayout.bitRate);
    if (index < 8) setPendingBitRateIndex(index);
  }
  // Settings configured by LSS take effect now and win over the stored ones until the power goes.
  if (mLss.pendingNodeId() != SimLssSlave::kNone) setPendingNodeId(mLss.pendingNodeId());
  if (mLss.pendingBitRateIndex() != SimLssSlave::kNone) setPendingBitRateIndex(mLss.pendingBitRateIndex());
  loadFromMemory(!application);
  mSyncCount = 0;
  // Makes poll treat the period as changed, so a full interval passes before the first cyclic PDO.
  mEventPeriodMs = 0;
  SimCanOpenNode::reset(application);
  // Runs after the base reset, so that nodeId() yields the ID the node then answers to.
  if (application && autoOperational()) {
    CanMsg start;  // the device starts itself, as an NMT start addressed to it would
    start.Len = 2;
    start.Data[0] = 0x01;
    start.Data[1] = nodeId();
    SimCanOpenNode::receive(start);
  }
}

bool SimTransmitter::handleFrame(const CanMsg& msg) {
  if (mLss.handle(msg)) return true;
  if (msg.MsgType == MSGTYPE_RTR && msg.Id == 0x180u + nodeId()) {
    // The request counts as handled in each NMT state, but is answered in Operational alone.
    if (nmtState() == NmtState::Operational) sendFrame(mappedPdo());
    return true;
  }
  if (msg.MsgType == MSGTYPE_STANDARD && msg.Id == 0x080u) {  // SYNC
    const uint8_t type = transmissionType();
    // Types 1 to 240 send on each n-th SYNC: type 3 stays silent twice and sends on the third. The
    // increment stands last in the condition, so SYNCs outside Operational are not counted.
    if (nmtState() == NmtState::Operational && type >= 1 && type <= 240 && ++mSyncCount >= type) {
      mSyncCount = 0;
      sendFrame(mappedPdo());
    }
    return true;
  }
  return handleOtherFrame(msg);
}

CanMsg SimTransmitter::mappedPdo() const {
  CanMsg pdo;
  pdo.Id = 0x180u + nodeId();
  const uint32_t entries = std::min<uint32_t>(value(0x1A00, 0), 8);
  int length = 0;
  for (uint32_t sub = 1; sub <= entries; ++sub) {
    const uint32_t entry = value(0x1A00, uint8_t(sub));
    const int bytes = int(entry & 0xFF) / 8;  // the entry's length is in bits
    // Mapping ends at the first entry that is empty, wider than a 32-bit value or beyond the eight
    // data bytes; the entries before it are still sent.
    if (bytes == 0 || bytes > 4 || length + bytes > 8) break;
    const uint32_t v = value(uint16_t(entry >> 16), uint8_t(entry >> 8));
    for (int i = 0; i < bytes; ++i) pdo.Data[length + i] = uint8_t(v >> (8 * i));
    length += bytes;
  }
  pdo.Len = uint8_t(length);
  return pdo;
}

uint16_t SimTransmitter::eventPeriod() const {
  const uint8_t type = transmissionType();
  // 0 means no cyclic sending; poll and nextDue both rely on that.
  if (!applicationRunning() || nmtState() != NmtState::Operational || (type != 254 && type != 255)) return 0;
  return uint16_t(value(0x1800, 5));
}

void SimTransmitter::poll() {
  SimCanOpenNode::poll();
  const uint16_t period = eventPeriod();
  const auto now = std::chrono::steady_clock::now();
  if (period != mEventPeriodMs) {  // switched on, off or changed: the period counts from now
    mEventPeriodMs = period;
    mNextEvent = now + std::chrono::milliseconds(period);
    return;
  }
  if (period == 0 || now < mNextEvent) return;
  // Counted from now rather than from the missed time, so a late poll sends one PDO and not a
  // burst.
  mNextEvent = now + std::chrono::milliseconds(period);
  sendFrame(mappedPdo());
}

std::optional<std::chrono::steady_clock::time_point> SimTransmitter::nextDue() const {
  auto due = SimCanOpenNode::nextDue();
  const uint16_t period = eventPeriod();
  if (period == 0) return due;
  // A changed period is due at once, because poll must run to notice it and start the new
  // interval.
  const auto event = period != mEventPeriodMs ? std::chrono::steady_clock::now() : mNextEvent;
  return due && *due < event ? due : event;
}

QString SimTransmitter::control(const QStringList& words) {
  // An empty answer means the command is not known here, as at the end of the function.
  if (words.isEmpty()) return QString();
  const QString cmd = words.first().toLower();
  if (cmd == QLatin1String("pressure") || cmd == QLatin1String("temperature")) {
    if (words.size() < 2)
      return QStringLiteral("%1").arg(cmd == QLatin1String("pressure") ? mAppliedBar : mTemperatureC);
    bool ok = false;
    const double v = words.at(1).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return QStringLiteral("error: %1 is not a number").arg(words.at(1));
    if (cmd == QLatin1String("pressure"))
      setAppliedPressureBar(v);
    else
      setTemperatureC(v);
    return QStringLiteral("ok");
  }
  if (cmd == QLatin1String("state")) {
    // The pressure is in bar, whereas value, offset and scaling are in the device unit.
    return QStringLiteral("pressure=%1 bar field=%2 value=%3 offset=%4 scaling=%5..%6")
        .arg(mAppliedBar)
        .arg(fieldValueDigits())
        .arg(pressureInUnit())
        .arg(mOffset)
        .arg(mScaleA)
        .arg(mScaleB);
  }
  return QString();
}

}  // namespace sim
