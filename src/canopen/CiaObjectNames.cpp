/*
 * Looks up English names for CANopen objects and their sub-entries in constant tables. ObjectName
 * tries the exact indexes first and then the numbered ranges, while SubName works on its own
 * through a chain of index tests. Both give an empty QString when nothing matches, so a caller can
 * test for that and put its own text there.
 */
#include "canopen/CiaObjectNames.h"

#include <array>

namespace CiaObjectNames {

namespace {

struct Name {
  uint16_t index;
  const char* name;
};

constexpr Name kObjects[] = {
    {0x1000, "Device type"},
    {0x1001, "Error register"},
    {0x1002, "Manufacturer status register"},
    {0x1003, "Pre-defined error field"},
    {0x1005, "COB-ID SYNC"},
    {0x1006, "Communication cycle period"},
    {0x1007, "Synchronous window length"},
    {0x1008, "Manufacturer device name"},
    {0x1009, "Manufacturer hardware version"},
    {0x100A, "Manufacturer software version"},
    {0x100C, "Guard time"},
    {0x100D, "Life time factor"},
    {0x1010, "Store parameters"},
    {0x1011, "Restore default parameters"},
    {0x1012, "COB-ID time stamp"},
    {0x1013, "High resolution time stamp"},
    {0x1014, "COB-ID EMCY"},
    {0x1015, "Inhibit time EMCY"},
    {0x1016, "Consumer heartbeat time"},
    {0x1017, "Producer heartbeat time"},
    {0x1018, "Identity object"},
    {0x1019, "Synchronous counter overflow value"},
    {0x1020, "Verify configuration"},
    {0x1029, "Error behavior"},
};

// Numbered families: the first index, the last, and the name before the number (1 for the first index).
struct Family {
  uint16_t first;
  uint16_t last;
  const char* name;
};

// Both bounds are inclusive and the ranges do not overlap, so their order does not matter. An
// index outside them, such as 0x1300, stays without a name.
constexpr Family kFamilies[] = {
    {0x1200, 0x127F, "SDO server parameter"},         {0x1280, 0x12FF, "SDO client parameter"},
    {0x1400, 0x15FF, "RPDO communication parameter"}, {0x1600, 0x17FF, "RPDO mapping parameter"},
    {0x1800, 0x19FF, "TPDO communication parameter"}, {0x1A00, 0x1BFF, "TPDO mapping parameter"},
};

// The number counts from 1 while the index counts from pFirst: 0x1805 in the family from 0x1800
// gives 5 + 1, thus "TPDO communication parameter 6".
QString Numbered(uint16_t pIndex, const char* pPrefix, uint16_t pFirst) {
  return QStringLiteral("%1 %2").arg(QLatin1String(pPrefix)).arg(pIndex - pFirst + 1);
}

}  // namespace

QString ObjectName(uint16_t pIndex) {
  for (const Name& n : kObjects)
    if (n.index == pIndex) return QLatin1String(n.name);
  for (const Family& f : kFamilies)
    if (pIndex >= f.first && pIndex <= f.last) return Numbered(pIndex, f.name, f.first);
  return {};
}

QString SubName(uint16_t pIndex, uint8_t pSubindex) {
  // This comes before the index tests, so the table lookups below can subtract 1 from the subindex
  // without going below 0. The index plays no part: a plain variable such as 0x1000 gets this text
  // too.
  if (pSubindex == 0) return QStringLiteral("Highest sub-index supported");
  if (pIndex == 0x1018) {
    static const std::array<const char*, 4> identity = {"Vendor-ID", "Product code", "Revision number",
                                                        "Serial number"};
    if (pSubindex <= identity.size()) return QLatin1String(identity[pSubindex - 1]);
    return {};
  }
  if (pIndex == 0x1010 && pSubindex == 1) return QStringLiteral("Save all parameters");
  if (pIndex == 0x1011 && pSubindex == 1) return QStringLiteral("Restore all default parameters");
  if (pIndex == 0x1003) return QStringLiteral("Standard error field %1").arg(pSubindex);
  if (pIndex == 0x1016) return QStringLiteral("Consumer heartbeat time %1").arg(pSubindex);
  const bool rpdo = pIndex >= 0x1400 && pIndex <= 0x15FF;
  const bool tpdo = pIndex >= 0x1800 && pIndex <= 0x19FF;
  if (rpdo || tpdo) {
    static const std::array<const char*, 6> communication = {"COB-ID used by PDO", "Transmission type",
                                                             "Inhibit time",       "Reserved",
                                                             "Event timer",        "SYNC start value"};
    if (pSubindex <= communication.size()) return QLatin1String(communication[pSubindex - 1]);
    return {};
  }
  // The number is the subindex itself, and no upper limit is checked here.
  if ((pIndex >= 0x1600 && pIndex <= 0x17FF) || (pIndex >= 0x1A00 && pIndex <= 0x1BFF))
    return QStringLiteral("Application object %1").arg(pSubindex);
  if (pIndex >= 0x1200 && pIndex <= 0x12FF) {
    const bool server = pIndex < 0x1280;
    static const std::array<const char*, 3> sdo = {"COB-ID client to server", "COB-ID server to client",
                                                   "Node-ID of the SDO client"};
    // The third sub-entry names the other side, so a client index such as 0x1280 is answered here
    // before the table, whose third text fits a server only. Subindex 4 and up falls through to
    // the empty result.
    if (pSubindex == 3 && !server) return QStringLiteral("Node-ID of the SDO server");
    if (pSubindex <= sdo.size()) return QLatin1String(sdo[pSubindex - 1]);
  }
  return {};
}

}  // namespace CiaObjectNames
