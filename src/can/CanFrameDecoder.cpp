/*
 * Turns a CAN frame into a readable line. Describe picks a decoder by identifier: extended frames
 * and fixed identifiers first, then the 11-bit identifier split into a function (upper four bits)
 * and a node (lower seven), so 0x605 is function 0x600 for node 5. The decoders pull values out of
 * the data bytes and put them into texts from the resource handler. An empty result means there is
 * nothing to say, and MonitorLine then shows the raw frame alone.
 */
#include "can/CanFrameDecoder.h"

#include <QDateTime>

#include "can/tCANopenPEAK.h"
#include "common/TResourceHandler.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

QString Hex(uint32_t value, int digits) {
  // The digit count is a minimum width; a larger value is not cut.
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

uint32_t Le32(const CanMsg& m, int at) {
  uint32_t v = 0;
  // Goes from the highest byte down, so 10 27 00 00 gives 0x2710. Bytes past the frame's length
  // count as zero.
  for (int i = 3; i >= 0; --i) v = (v << 8) | (at + i < m.Len ? m.Data[at + i] : 0);
  return v;
}

QString Bytes(const CanMsg& m, int from) {
  QStringList parts;
  // The limit of 8 keeps the loop inside the data even if Len is larger.
  for (int i = from; i < m.Len && i < 8; ++i) parts << Hex(m.Data[i], 2);
  return parts.join(QLatin1Char(' '));
}

// "1018/01" of an SDO frame.
QString ObjectOf(const CanMsg& m) {
  return Hex(uint32_t(m.Data[1]) | uint32_t(m.Data[2]) << 8, 4) + QLatin1Char('/') + Hex(m.Data[3], 2);
}

// The expedited value of an SDO frame: as many bytes as the size bits say (four without them), in
// hexadecimal and decimal.
QString ExpeditedValue(const CanMsg& m) {
  // Bit 0 says that a size is given, and bits 2 and 3 count the unused bytes: 0x4F gives 1 byte,
  // 0x4B gives 2, 0x43 gives 4.
  const int size = (m.Data[0] & 0x01) ? 4 - ((m.Data[0] >> 2) & 0x03) : 4;
  uint32_t v = Le32(m, 4);
  // Size 1 keeps the mask 0xFF. Size 4 is left out because shifting a 32-bit value by 32 is
  // undefined.
  if (size < 4) v &= (1u << (8 * size)) - 1;
  return QStringLiteral("0x%1 (%2)").arg(Hex(v, 2 * size)).arg(v);
}

QString Nmt(const CanMsg& m) {
  if (m.Len < 2) return {};
  QString command;
  switch (m.Data[0]) {
    case 0x01:
      command = T(2112);
      break;
    case 0x02:
      command = T(2113);
      break;
    case 0x80:
      command = T(2114);
      break;
    case 0x81:
      command = T(2115);
      break;
    case 0x82:
      command = T(2116);
      break;
    default:
      command = T(2117).arg(Hex(m.Data[0], 2));
  }
  // Node 0 addresses all nodes and gets its own text.
  return m.Data[1] == 0 ? T(2111).arg(command) : T(2110).arg(command).arg(m.Data[1]);
}

QString SdoRequest(const CanMsg& m, unsigned node) {
  if (m.Len < 4) return T(2125).arg(node).arg(Bytes(m, 0));
  // The top three bits hold the command: 0x40 gives 2, a read, and 0x23 gives 1, a write.
  switch (m.Data[0] >> 5) {
    case 2:
      return T(2120).arg(node).arg(ObjectOf(m));
    case 1:
      // Only expedited transfers carry their value in this frame; others fall to the general text
      // with the command byte.
      if (m.Data[0] & 0x02) return T(2121).arg(node).arg(ObjectOf(m), ExpeditedValue(m));
      break;
    case 4:
      return T(2124).arg(node).arg(ObjectOf(m), tCANopenPEAK::DecodeSDOAbortCode(Le32(m, 4)));
  }
  return T(2125).arg(node).arg(T(2117).arg(Hex(m.Data[0], 2)));
}

QString SdoAnswer(const CanMsg& m, unsigned node) {
  if (m.Len < 4) return T(2126).arg(node).arg(Bytes(m, 0));
  // The numbers mean something else in this direction: 2 answers a read (0x43) and 3 confirms a
  // write (0x60).
  switch (m.Data[0] >> 5) {
    case 2:
      if (m.Data[0] & 0x02) return T(2122).arg(node).arg(ObjectOf(m), ExpeditedValue(m));
      break;
    case 3:
      return T(2123).arg(node).arg(ObjectOf(m));
    case 4:
      return T(2124).arg(node).arg(ObjectOf(m), tCANopenPEAK::DecodeSDOAbortCode(Le32(m, 4)));
  }
  return T(2126).arg(node).arg(T(2117).arg(Hex(m.Data[0], 2)));
}

QString Heartbeat(const CanMsg& m, unsigned node) {
  if (m.MsgType & MSGTYPE_RTR) return T(2133).arg(node);
  if (m.Len < 1) return {};
  // Bit 7 toggles under node guarding and is not part of the state, so 0x85 reads as 0x05.
  const uint8_t state = m.Data[0] & 0x7F;
  switch (state) {
    case 0x00:
      return T(2127).arg(node);
    case 0x04:
      return T(2128).arg(node).arg(T(2129));
    case 0x05:
      return T(2128).arg(node).arg(T(2130));
    case 0x7F:
      return T(2128).arg(node).arg(T(2131));
    default:
      return T(2128).arg(node).arg(T(2132).arg(Hex(state, 2)));
  }
}

QString Pdo(const CanMsg& m) {
  const uint32_t base = m.Id & 0x780;
  const unsigned node = m.Id & 0x7F;
  if (node == 0) return {};
  // Needs a base of at least 0x180, which Describe ensures, or the unsigned subtraction wraps.
  // 0x285 has base 0x280 and gives TPDO2; 0x205 has base 0x200 and gives RPDO1.
  const int number = int(base - 0x180) / 0x100 + 1;
  const bool transmit = ((base - 0x180) / 0x80) % 2 == 0;
  const QString name =
      QStringLiteral("%1PDO%2").arg(transmit ? QLatin1Char('T') : QLatin1Char('R')).arg(number);
  return (m.MsgType & MSGTYPE_RTR) ? T(2135).arg(name).arg(node) : T(2134).arg(name).arg(node);
}

QString Lss(const CanMsg& m, bool fromMaster) {
  if (m.Len < 1) return {};
  const uint8_t cs = m.Data[0];
  QString what;
  // The same command byte reads differently by direction: 0x5A is a bare inquiry from the master,
  // but carries a 32-bit value in the answer.
  if (fromMaster) {
    switch (cs) {
      case 0x04:
        what = T(m.Data[1] ? 2139 : 2138);
        break;
      case 0x40:
      case 0x41:
      case 0x42:
      case 0x43:
        // Relies on consecutive text ids: 0x40 to 0x43 map to 2140 to 2143, so these must stay in
        // step.
        what = T(2140 + (cs - 0x40)).arg(Hex(Le32(m, 1), 8));
        break;
      case 0x11:
        what = T(2145).arg(m.Data[1]);
        break;
      case 0x13:
        what = T(2147).arg(m.Data[1]).arg(m.Data[2]);
        break;
      case 0x15:
        what = T(2149).arg(uint32_t(m.Data[1]) | uint32_t(m.Data[2]) << 8);
        break;
      case 0x17:
        what = T(2150);
        break;
      case 0x5A:
      case 0x5B:
      case 0x5C:
      case 0x5D:
      case 0x5E:
        what = T(2152 + (cs - 0x5A));
        break;
      default:
        what = T(2117).arg(Hex(cs, 2));
    }
    return T(2136).arg(what);
  }
  switch (cs) {
    case 0x44:
      what = T(2144);
      break;
    case 0x11:
      what = T(2146).arg(m.Data[1]);
      break;
    case 0x13:
      what = T(2148).arg(m.Data[1]);
      break;
    case 0x17:
      what = T(2151).arg(m.Data[1]);
      break;
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5D:
      // Here 0x5A to 0x5D map to 2157 to 2160; 0x5E has its own case because its value is a single
      // byte.
      what = T(2157 + (cs - 0x5A)).arg(Hex(Le32(m, 1), 8));
      break;
    case 0x5E:
      what = T(2161).arg(m.Data[1]);
      break;
    default:
      what = T(2117).arg(Hex(cs, 2));
  }
  return T(2137).arg(what);
}

// The bootloader's frames: requests on 4..7, answers on 0x10000004 and 0x10000005; the pointer is
// 24 bit little-endian in bytes 0..2, the control byte in byte 4.
QString Bootloader(const CanMsg& m) {
  const uint32_t id = m.Id & 0x1FFFFFFF;
  const QString pointer = Hex(uint32_t(m.Data[0]) | uint32_t(m.Data[1]) << 8 | uint32_t(m.Data[2]) << 16, 6);
  switch (id) {
    case 0x04:
      return T(2162).arg(pointer, Hex(m.Data[4], 2));
    case 0x05:
      return T(2163).arg(Bytes(m, 0));
    case 0x06:
      return T(2164);
    case 0x07:
      return T(2165);
    case 0x10000004:
      // An answer without data has no pointer to show and gets a text of its own.
      return m.Len == 0 ? T(2168) : T(2166).arg(pointer, Hex(m.Data[4], 2));
    case 0x10000005:
      return m.Len == 0 ? T(2168) : T(2167).arg(Bytes(m, 0));
    default:
      return {};
  }
}

}  // namespace

QString CanFrameDecoder::Describe(const CanMsg& msg) {
  // Has to come first: masked to 11 bits below, an extended identifier would pass for a standard
  // one.
  if (msg.MsgType & MSGTYPE_EXTENDED) return Bootloader(msg);
  const uint32_t id = msg.Id & 0x7FF;
  const bool rtr = msg.MsgType & MSGTYPE_RTR;
  if (id == 0x000) return rtr ? QString() : Nmt(msg);
  // Exactly 0x080 is taken here; with a node number added, the same function is handled further
  // down as that node's message.
  if (id == 0x080) return T(2118);
  // Tested before the split, which would make this function 0x780 of node 0x65 and leave it
  // undescribed.
  if (id == 0x7E5) return rtr ? QString() : Lss(msg, true);
  if (id == 0x7E4) return rtr ? QString() : Lss(msg, false);
  const unsigned node = id & 0x7F;
  if (node == 0) return {};
  const uint32_t function = id & 0x780;
  if (function == 0x080)
    return rtr || msg.Len < 3
               ? QString()
               : T(2119).arg(node).arg(Hex(uint32_t(msg.Data[0]) | uint32_t(msg.Data[1]) << 8, 4),
                                       Hex(msg.Data[2], 2));
  // Covers the eight functions from TPDO1 at 0x180 to RPDO4 at 0x500.
  if (function >= 0x180 && function <= 0x500) return Pdo(msg);
  if (function == 0x580) return rtr ? QString() : SdoAnswer(msg, node);
  if (function == 0x600) return rtr ? QString() : SdoRequest(msg, node);
  if (function == 0x700) return Heartbeat(msg, node);
  return {};
}

QString CanFrameDecoder::MonitorLine(const CanMsg& msg, bool transmitted, ICanFrameTap::time_point when) {
  const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  const bool extended = msg.MsgType & MSGTYPE_EXTENDED;
  QString line = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
  line += transmitted ? QLatin1String(" Tx ") : QLatin1String(" Rx ");
  line += extended ? Hex(msg.Id & 0x1FFFFFFF, 8) : Hex(msg.Id & 0x7FF, 3);
  line += QStringLiteral(" [%1]").arg(msg.Len);
  // A remote frame can state a length but carries no data, so no bytes are printed.
  if (msg.MsgType & MSGTYPE_RTR)
    line += QLatin1String(" RTR");
  else if (msg.Len > 0)
    line += QLatin1Char(' ') + Bytes(msg, 0);
  const QString text = Describe(msg);
  if (!text.isEmpty()) line += QLatin1String("  ") + text;
  return line;
}
