/*
 * Simulates a bootloader that is driven entirely by CAN frames. A control frame sets the 24-bit
 * pointer and the control bits, and later data frames read or write eight bytes at that pointer,
 * so the outcome of a data frame depends on the control frame before it. Answers leave through the
 * sender callback, late while a pause runs. Injected faults are checked on the way and can
 * suppress, delay or falsify answers.
 */
#include "sim/SimBootloader.h"

#include <stdexcept>

namespace sim {

namespace {

constexpr uint32_t kIdSetControl = 0x00000004;
constexpr uint32_t kIdSetData = 0x00000005;
constexpr uint32_t kIdGetControl = 0x00000006;
constexpr uint32_t kIdGetData = 0x00000007;
constexpr uint32_t kAnswerBit = 0x10000000;

// Takes decimal or 0x-prefixed hexadecimal, so "512" and "0x200" give the same value. The 24-bit
// limit also applies to the pause times and byte values parsed with it.
uint32_t ParseAddress(const QString& key, const QString& text) {
  bool ok = false;
  const uint32_t v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16)
                                                                               : text.toUInt(&ok, 10);
  if (!ok || v > 0xFFFFFF)
    throw std::invalid_argument(QStringLiteral("Bad value for %1: %2").arg(key, text).toStdString());
  return v;
}

}  // namespace

SimBootloader::SimBootloader(Sender send) : mSend(std::move(send)) {
  // The bootloader in the boot block, an older application above it (not erased).
  for (uint32_t a = 0; a < kFlashSize; ++a)
    mFlash[a] = a < kBootBlockEnd ? uint8_t(a ^ 0x5A) : uint8_t(a * 7);
  mFlash[0] = 0x1D;
  mConfig.fill(0xFF);
  mEeprom.fill(0xFF);
  // Any flag but 0xFF makes start() return false, so a new device answers as a bootloader only
  // after the flag is set or enter() is called.
  mEeprom[0xFF] = 0x00;  // the application starts
}

bool SimBootloader::start() {
  mRunning = flag() == 0xFF;
  // Only the pointer and control byte are reset; memories, faults and a running pause survive a
  // restart.
  mPointer = 0;
  mControl = 0;
  return mRunning;
}

void SimBootloader::enter() {
  setFlag(0xFF);
  start();
}

uint8_t SimBootloader::read(uint32_t address) const {
  if (address < kFlashSize) return mFlash[address];
  if (address >= kConfigBase && address < kConfigBase + kConfigSize) return mConfig[address - kConfigBase];
  if (address >= kEepromBase && address < kEepromBase + kEepromSize) return mEeprom[address - kEepromBase];
  return 0x00;
}

void SimBootloader::poke(uint32_t address, uint8_t value) {
  if (address < kFlashSize)
    mFlash[address] = value;
  else if (address >= kConfigBase && address < kConfigBase + kConfigSize)
    mConfig[address - kConfigBase] = value;
  else if (address >= kEepromBase && address < kEepromBase + kEepromSize)
    mEeprom[address - kEepromBase] = value;
}

void SimBootloader::writeByte(uint32_t address, uint8_t value) {
  if (address < kFlashSize) {
    if (address < kBootBlockEnd) return;  // the boot block protects itself
    // The erase is triggered by the first byte of a row only. Writing from 0x0200 clears
    // 0x0200..0x023F, and the following frames fill the erased row; a write that begins at 0x0208
    // erases nothing and is ANDed into the old contents.
    if ((mControl & kAutoErase) && address % kRowSize == 0)
      for (uint32_t i = 0; i < kRowSize; ++i) mFlash[address + i] = 0xFF;
    // For example, 0xF0 programmed with 0x3C leaves 0x30.
    mFlash[address] &= value;  // programming only clears bits
    return;
  }
  poke(address, value);  // configuration memory and EEPROM take the byte as it is
}

void SimBootloader::answer(uint32_t id, const uint8_t* data, uint8_t len) {
  CanMsg a;
  a.Id = id;
  a.MsgType = MSGTYPE_EXTENDED;
  a.Len = len;
  for (uint8_t i = 0; i < len; ++i) a.Data[i] = data[i];
  const auto now = std::chrono::steady_clock::now();
  // The delay is what remains of the pause at this moment, so answers produced during it all
  // become due when it ends. Pointer and memory changes are not held back.
  const auto late = mPausedUntil > now
                        ? std::chrono::duration_cast<std::chrono::microseconds>(mPausedUntil - now)
                        : std::chrono::microseconds(0);
  mSend(a, late);
}

void SimBootloader::receive(const CanMsg& msg) {
  // An exact comparison: standard frames are dropped, and so are extended frames with a further
  // bit set, such as remote requests.
  if (msg.MsgType != MSGTYPE_EXTENDED) return;
  // Checked before the switch so that the answer to this very read is already late. Clearing
  // pauseAt makes the pause happen once.
  if (msg.Id == kIdGetData && mFaults.pauseAt >= 0 && mPointer == mFaults.pauseAt) {
    mFaults.pauseAt = -1;
    mPausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(mFaults.pauseMs);
  }
  switch (msg.Id) {
    case kIdSetControl: {
      if (msg.Len < 5) return;
      // Low byte first: 00 02 00 sets the pointer to 0x000200.
      mPointer = uint32_t(msg.Data[0]) | uint32_t(msg.Data[1]) << 8 | uint32_t(msg.Data[2]) << 16;
      mControl = msg.Data[4];
      if (mControl & kAck) answer(kAnswerBit | kIdSetControl, nullptr, 0);
      return;
    }
    case kIdGetControl: {
      const uint8_t d[8] = {
          uint8_t(mPointer), uint8_t(mPointer >> 8), uint8_t(mPointer >> 16), 0, mControl, 0, 0, 0};
      answer(kAnswerBit | kIdSetControl, d, 8);
      return;
    }
    case kIdSetData: {
      // Returning here also skips the auto-increment, so the pointer stays put. Control frames are
      // still answered.
      if (silentAt(mPointer)) return;
      if (mControl & kWriteUnlock) {
        // The data bytes are ignored and the pointer may be anywhere in the row: 0x0215 erases
        // 0x0200..0x023F.
        if (mControl & kEraseOnly) {
          if (mPointer >= kBootBlockEnd && mPointer < kFlashSize) {
            const uint32_t row = mPointer - mPointer % kRowSize;
            for (uint32_t i = 0; i < kRowSize; ++i) mFlash[row + i] = 0xFF;
          }
        } else {
          for (uint8_t i = 0; i < msg.Len && i < 8; ++i) writeByte((mPointer + i) & 0xFFFFFF, msg.Data[i]);
        }
      }
      // Advances by a full 8 even for a shorter frame or without write unlock, and wraps at 24
      // bits.
      if (mControl & kAutoInc) mPointer = (mPointer + 8) & 0xFFFFFF;
      if (mControl & kAck) answer(kAnswerBit | kIdSetData, nullptr, 0);
      return;
    }
    case kIdGetData: {
      if (silentAt(mPointer)) return;
      uint8_t d[8];
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t a = (mPointer + i) & 0xFFFFFF;
        // Only the answer is falsified; the memory keeps its real byte.
        d[i] = int64_t(a) == mFaults.corruptAt ? mFaults.corruptValue : read(a);
      }
      if (mControl & kAutoInc) mPointer = (mPointer + 8) & 0xFFFFFF;
      answer(kAnswerBit | kIdSetData, d, 8);
      return;
    }
    default:
      return;
  }
}

bool SimBootloader::applyOption(const QString& key, const QString& value) {
  if (key == QLatin1String("bootloader")) {
    enter();
  } else if (key == QLatin1String("bootsilent")) {
    mFaults.silentFrom = ParseAddress(key, value);
  } else if (key == QLatin1String("bootpause")) {
    const qsizetype colon = value.indexOf(u':');
    mFaults.pauseAt = ParseAddress(key, colon < 0 ? value : value.left(colon));
    // Without a second part the pause keeps its current length, 300 ms by default.
    if (colon >= 0) mFaults.pauseMs = ParseAddress(key, value.mid(colon + 1));
  } else if (key == QLatin1String("bootcorrupt")) {
    const qsizetype colon = value.indexOf(u':');
    mFaults.corruptAt = ParseAddress(key, colon < 0 ? value : value.left(colon));
    mFaults.corruptValue = colon < 0 ? 0x00 : uint8_t(ParseAddress(key, value.mid(colon + 1)) & 0xFF);
  } else {
    return false;
  }
  return true;
}

}  // namespace sim
