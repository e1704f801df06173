/*
 * Reads a TX-B EEPROM byte by byte and turns it into a list of labelled values. Read collects the
 * bytes and a line for each failed address, then puts the output of ReportLines after those lines.
 * ReportLines touches no device: small lambdas decode the byte array at fixed addresses, first the
 * factory block, then the user block. Numbers of several bytes are taken as stored with the low
 * byte first.
 */
#include "eeprom/EepromReport.h"

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/tCancelToken.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"

namespace EepromReport {

namespace {

// A label of the report in the window's language.
QString T(int pId) {
  return ResourceHandler.getResourceString(pId);
}

QString Hex(uint32_t v, int digits) {
  return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QStringList ReportLines(const tBytes& B) {
  // The address is not checked against the array; the ones used below are constants, the highest
  // being 0xC6 from run(0xC3).
  auto b = [&B](int a) { return uint32_t(B[std::size_t(a)]); };
  // 0x2C at a and 0x01 at a + 1 give 0x012C, which is 300.
  auto w = [&b](int a) { return b(a) | b(a + 1) << 8; };
  // The bytes are joined as unsigned, so the shift by 24 cannot run into a sign bit; the cast then
  // reads the result as two's complement, and FE FF FF FF gives -2.
  auto s32 = [&b](int a) { return int32_t(b(a) | b(a + 1) << 8 | b(a + 2) << 16 | b(a + 3) << 24); };
  auto dec = [&b](int a) { return QString::number(b(a)); };
  auto hex2 = [&b](int a) { return Hex(b(a), 2); };
  // Both ends are included, and each byte becomes the character with that code: 0x41 gives "A".
  auto chars = [&b](int from, int to) {
    QString s;
    for (int a = from; a <= to; ++a) s += QChar(ushort(b(a)));
    return s;
  };
  auto bytes = [&b](std::initializer_list<int> addresses) {
    QString s;
    for (int a : addresses) s += Hex(b(a), 2);
    return s;
  };
  // Four bytes in storage order as plain hexadecimal, not turned into a number: 00 00 80 3F prints
  // as "0000803F".
  auto run = [&bytes](int from) { return bytes({from, from + 1, from + 2, from + 3}); };

  QStringList l;
  l << T(868) << QStringLiteral("------------------") << QString();
  l << T(869) + QStringLiteral("\t\t") + hex2(0x01);
  l << QStringLiteral("Manufacturer Device Name\t") + chars(0x03, 0x06);
  l << QStringLiteral("Manufacturer HW Version\t") + chars(0x07, 0x0A);
  l << QStringLiteral("Guard Time\t\t") + QString::number(w(0x0B));
  l << QStringLiteral("Life Time Factor\t\t") + dec(0x0D);
  l << QStringLiteral("Producer Heartbeat Time\t") + QString::number(w(0x0E));
  l << QStringLiteral("Vendor-ID\t\t") + QString::number(s32(0x10));
  l << QStringLiteral("Product Code\t\t") + QString::number(s32(0x14));
  l << QStringLiteral("Serial Number\t\t") + QString::number(s32(0x18));
  l << QStringLiteral("COB-ID PDO\t\t") + Hex(w(0x1C), 4);
  l << QStringLiteral("Transmission Type\t\t") + hex2(0x1E);
  l << QStringLiteral("Event Timer\t\t") + QString::number(w(0x1F));
  // The addresses run from high to low so that a value stored low byte first reads in the usual
  // order: 20 01 30 61 from 0x21 on prints as "61300120".
  l << QStringLiteral("1st mapped Obj.\t\t") + bytes({0x24, 0x23, 0x22, 0x21});
  l << QStringLiteral("2nd mapped Obj.");
  l << T(870) + QStringLiteral("\t\t") + dec(0x29);
  l << T(871) + QStringLiteral("\t\t") + hex2(0x2A);
  l << T(872) + QStringLiteral("\t\t") + dec(0x2B);
  l << T(873) + QStringLiteral("\t\t") + dec(0x2C);
  l << QStringLiteral("Auto-Op\t\t") + dec(0x2D);
  l << QStringLiteral("Decimal Digits\t\t") + dec(0x2E);
  l << T(874) + QStringLiteral("\t\t") + dec(0x2F);
  l << QStringLiteral("TKN\t") << QStringLiteral("TKS\t");
  l << T(875) + QStringLiteral("\t\t") + dec(0x40);
  l << QStringLiteral("KA\t\t\t") + run(0x41);
  l << QStringLiteral("KB\t\t\t") + run(0x45);
  l << QStringLiteral("KC\t\t\t") + run(0x49);
  l << QStringLiteral("KD\t\t\t") + run(0x4D);
  l << QStringLiteral("AI Span Start 1\t\t") + run(0x51);
  l << QStringLiteral("AI Span End 1\t\t") + run(0x55);
  l << QStringLiteral("AI Span Start 2\t") << QStringLiteral("AI Span End 2\t");
  l << T(876) + QStringLiteral("\t\t") + dec(0x61);
  l << QStringLiteral("Production MM\t\t") + dec(0x62);
  l << T(877) + QStringLiteral("\t\t") + dec(0x63);
  l << T(878) + QStringLiteral("\t\t") + dec(0x64);
  l << QStringLiteral("Calibration MM\t\t") + dec(0x65);
  l << T(879) + QStringLiteral("\t\t") + dec(0x66);
  // Counting the rows down gives ascending checksum addresses: 0x79 belongs to cells 60-6F and
  // 0x7F to cells 00-0F, the same pairing CalcChecksums uses. The stored byte is shown; nothing is
  // recalculated or compared.
  for (int row = 7; row >= 1; --row)
    l << QStringLiteral("CS %1-%2\t\t\t")
                 .arg(Hex(uint32_t(row - 1) * 16, 2), Hex(uint32_t(row - 1) * 16 + 15, 2)) +
             hex2(0x80 - row);
  l << QString() << QString();

  l << T(880) << QStringLiteral("------------------") << QString();
  l << QStringLiteral("Node-ID\t\t\t") + dec(0x81);
  l << QStringLiteral("Bitrate\t\t\t") + dec(0x82);
  l << QStringLiteral("Guard Time\t\t") + QString::number(w(0x83));
  l << QStringLiteral("Life Time Factor\t\t") + dec(0x85);
  l << QStringLiteral("Producer Heartbeat Time\t") + QString::number(w(0x86));
  l << QStringLiteral("COB-ID PDO\t\t") + Hex(w(0x88), 4);
  l << QStringLiteral("Transmission Type\t\t") + dec(0x8A);
  l << QStringLiteral("Event Timer\t\t") + QString::number(w(0x8B));
  l << QStringLiteral("1st mapped Obj.\t\t") + bytes({0x90, 0x8F, 0x8E, 0x8D});
  l << QStringLiteral("2nd mapped Obj.");
  l << QStringLiteral("User Device Name\t\t") + run(0x95);
  l << QStringLiteral("EMCY min\t\t") + bytes({0x99, 0x9A});
  l << QStringLiteral("EMCY max\t\t") + bytes({0x9B, 0x9C});
  // Labels 870, 871 and 873 also serve the factory block above, so a changed resource text shows
  // up in both blocks.
  l << T(870) + QStringLiteral("\t\t") + dec(0x9D);
  l << T(871) + QStringLiteral("\t\t\t") + hex2(0x9E);
  l << QStringLiteral("Nr. of mapped Obj.\t\t") + dec(0x9F);
  l << QStringLiteral("Decimal Digits\t\t") + dec(0xA0);
  l << T(873) + QStringLiteral("\t\t\t") + dec(0xA1);
  l << QStringLiteral("Auto-Op\t\t\t") + dec(0xA2);
  // Two is only the least width: 0x0080 prints as "80" and 0x0180 as "180".
  l << QStringLiteral("COB-ID SYNC\t\t") + Hex(w(0xA3), 2);
  l << QStringLiteral("AI Inp Scaling 1 PV1\t") + run(0xBB);
  l << QStringLiteral("AI Inp Scaling 2 PV1\t") + run(0xBF);
  l << QStringLiteral("AI Inp Offset\t\t") + run(0xC3);
  return l;
}

QStringList Read(tCANopenDMU& pDMU, IPrompter& pPrompter) {
  if (!IsTXBFamily(pDMU.DMUType())) {
    pPrompter.information(ResourceHandler.getResourceString(1810));
    return {};
  }
  // Starts as zeros, so that an address that fails has a defined value in the report. A cancel
  // ends only the reading: the report still follows, with 0 for the addresses not reached.
  tBytes B{};
  QStringList out;
  for (int a = 0; a < 256; ++a) {
    if (tCancelToken::CurrentCancelled()) break;
    uint32_t data = 0, canErr = 0;
    const uint8_t rc = pDMU.R_Object(0x20FF, uint8_t(a), data, canErr);
    if (rc == SDO_OK)
      B[std::size_t(a)] = uint8_t(data);
    else
      out << DeviceErrorText(rc, data, canErr, pDMU.mNodeID) + QLatin1Char(' ') + T(1811) +
                 QString::number(a);
  }
  out << ReportLines(B);
  return out;
}

}  // namespace EepromReport
