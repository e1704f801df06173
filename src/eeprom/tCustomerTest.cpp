/*
 * Reads three EEPROM cells one after another, compares each with the same expected value and then
 * asks the node for its PDO, gathering everything as text lines. A cell that cannot be read or
 * differs only turns the verdict negative; the remaining cells and the PDO request still follow.
 */
#include "eeprom/tCustomerTest.h"

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceCoding.h"
#include "device/tCANopenDMU.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

QString Hex(uint32_t pValue, int pDigits) {
  return QStringLiteral("%1").arg(pValue, pDigits, 16, QLatin1Char('0')).toUpper();
}

constexpr uint8_t kCells[] = {0x01, 0x1E, 0x8A};
constexpr uint32_t kRemoteOnly = 0xFD;

}  // namespace

QStringList tCustomerTest::Run() {
  // The upper limit also keeps the PDO identifier in its range: node 127 gives 0x1FF, while 128
  // would give 0x200.
  if (mDMU.mNodeID < 1 || mDMU.mNodeID > 127) throw eSendaro(DeviceCoding::RangeErrorText());
  QStringList lines;
  bool ok = true;
  for (const uint8_t cell : kCells) {
    uint32_t value = 0, canErr = 0;
    const bool read = mDMU.R_Object(0x20FF, cell, value, canErr) == SDO_OK;
    if (!read) mPrompter.error(T(1901).arg(Hex(cell, 2)));
    if (!read || value != kRemoteOnly) ok = false;
    lines << T(1902).arg(Hex(cell, 2), read ? Hex(value, 2) : QStringLiteral("--"));
  }
  lines << QString() << T(ok ? 1903 : 1904);

  const uint32_t v = RequestPdo();
  // For example, v = 0x01020304 shows PDO 0304, counter 02 and status 01.
  lines << QStringLiteral("PDO:     0x") + Hex(v & 0xFFFF, 4)
        << QStringLiteral("Counter: 0x") + Hex((v >> 16) & 0xFF, 2)
        << QStringLiteral("Status:  0x") + Hex(v >> 24, 2);
  return lines;
}

uint32_t tCustomerTest::RequestPdo() {
  mDMU.StartNode();  // a stopped or pre-operational node sends no PDO; the result does not matter
  const uint32_t pdoId = 0x180u + mDMU.mNodeID;
  CanMsg request;
  request.Id = pdoId;
  request.MsgType = MSGTYPE_RTR;
  request.Len = 4;
  const auto listening = mDMU.Listen();
  if (mDMU.WriteFrame(request) != CAN_ERR_OK) {
    mPrompter.message(IPrompter::Kind::Plain, T(1905));
    return 0;
  }
  CanMsg answer;
  const bool answered = mDMU.WaitForFrame(
      [pdoId](const CanMsg& m) {
        // A remote frame with this identifier is a request like the one just sent, not an answer,
        // so it is passed over.
        return (m.MsgType & (MSGTYPE_RTR | MSGTYPE_EXTENDED)) == 0 && m.Id == pdoId;
      },
      kPdoWaitMs, answer);
  if (!answered) return 0;
  uint32_t value = 0;
  // A shorter answer leaves the upper bytes zero: the two bytes 34 12 give 0x1234.
  for (int i = 0; i < 4 && i < answer.Len; ++i) value |= uint32_t(answer.Data[i]) << (8 * i);
  return value;
}
