#include "canopen/LssMaster.h"

#include <chrono>

#include "can/tCANopenPEAK.h"

namespace {

CanMsg LssRequest(uint8_t pCommand, uint32_t pValue) {
  CanMsg m;
  m.Id = LssMaster::kRequestId;
  m.MsgType = MSGTYPE_STANDARD;
  m.Len = 8;
  m.Data[0] = pCommand;
  for (int i = 0; i < 4; ++i) m.Data[1 + i] = uint8_t(pValue >> (8 * i));
  return m;
}

}  // namespace

std::array<LssMaster::tIdentityWord, 4> LssMaster::ReadIdentity() {
  std::array<tIdentityWord, 4> words;
  for (uint8_t sub = 1; sub <= 4; ++sub) {
    tIdentityWord& w = words[sub - 1];
    w.result = mMaster.RW_Object(atRead, 0x1018, sub, w.value, w.canErr, 0);
  }
  return words;
}

uint32_t LssMaster::SwitchModeGlobal(tLssMode pMode) {
  CanMsg m = LssRequest(kSwitchModeGlobal, uint8_t(pMode));
  return mMaster.WriteFrame(m);
}

LssSelectiveResult LssMaster::SwitchModeSelective(const tIdentity& pIdentity) {
  using clock = std::chrono::steady_clock;
  LssSelectiveResult result;
  // Frames are collected from the last request on: the slave confirms only once it has all four, and a
  // babbling node cannot fill the collection before the confirmation comes.
  std::unique_ptr<tCANopenPEAK::ListenScope> listening;
  for (int i = 0; i < 4; ++i) {
    if (i == 3) listening = mMaster.Listen();
    CanMsg m = LssRequest(uint8_t(kSwitchModeSelectiveVendorId + i), pIdentity[i]);
    const uint32_t rc = mMaster.WriteFrame(m);
    if (rc != CAN_ERR_OK) {
      result.failedRequest = i;
      result.canErr = rc;
      return result;
    }
  }
  // Every standard data frame read until the deadline is looked at: the confirmation marks success,
  // anything else is a wrong answer. Remote and extended frames are no answers and are skipped.
  auto take = [&result](const CanMsg& m) {
    if (m.MsgType & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) return false;
    if (m.Id == kAnswerId && m.Len >= 1 && m.Data[0] == kSwitchModeSelectiveAnswer)
      result.answered = true;
    else
      result.AddForeign(m);
    return false;  // read on until the deadline: later frames are reported too
  };
  CanMsg dropped;
  mMaster.WaitForFrame(take, kSelectiveWaitMs, dropped);
  // Frames collected by the deadline may still wait; a babbling node keeps adding to them, so this ends
  // at its own short deadline.
  const auto until = clock::now() + std::chrono::milliseconds(kDrainMs);
  CanMsg m;
  while (clock::now() < until && mMaster.ReadFrame(m) == CAN_ERR_OK) take(m);
  // Frames a flood left out of the collection were no confirmation either: they count as wrong answers.
  result.foreignCount += mMaster.DroppedFrames();
  return result;
}

bool LssMaster::ParseIdentityField(const QString& pText, uint32_t& pValue) {
  QString text = pText.trimmed();
  int base = 10;
  if (text.startsWith(QLatin1Char('$'))) {
    text = text.mid(1);
    base = 16;
  }
  if (text.isEmpty()) return false;
  // Digits only: toULongLong would also take a sign, blanks inside or a "0x".
  for (const QChar c : text) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool hexLetter =
        (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    if (!digit && !(base == 16 && hexLetter)) return false;
  }
  bool ok = false;
  const qulonglong v = text.toULongLong(&ok, base);
  if (!ok || v > 0xFFFFFFFFull) return false;
  pValue = uint32_t(v);
  return true;
}
