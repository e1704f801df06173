/*
 * Turns one parsed device entry into a simulated node. FOREIGN entries take a path of their own;
 * other type names are looked up in a table that pairs each transmitter's default settings with a
 * builder. For a transmitter the defaults are filled in first, the entry's options are applied
 * over them, the node is built from the result, and the options still left are handed to the
 * finished node. A type that matches nothing raises an exception listing the known names.
 */
#include "sim/SimDeviceFactory.h"

#include <functional>
#include <stdexcept>

#include "sim/transmitters/SimForeignNode.h"
#include "sim/transmitters/SimJ1939.h"
#include "sim/transmitters/SimM7X.h"
#include "sim/transmitters/SimTXA.h"
#include "sim/transmitters/SimTXB.h"
#include "sim/transmitters/SimTransmitterOptions.h"

namespace sim {

namespace {

// A node of a vendor the program does not support.
std::unique_ptr<SimCanOpenNode> createForeign(SimBus& bus, const SimDeviceSpec& entry) {
  auto node = std::make_unique<SimForeignNode>(bus, entry.nodeId);
  // The options go to applyCommonOption alone, in key order because they sit in a QMap. The first
  // one it refuses ends the build, and the unique_ptr frees the partly configured node.
  for (auto it = entry.options.begin(); it != entry.options.end(); ++it)
    if (!node->applyCommonOption(it.key(), it.value()))
      throw std::invalid_argument(
          QStringLiteral("Unknown option \"%1\" for %2").arg(it.key(), entry.type).toStdString());
  return node;
}

using Builder = std::function<std::unique_ptr<SimTransmitter>(SimBus&, uint8_t, const SimTransmitterSetup&)>;

// One row per type name: the settings an entry without options gets, and the builder for the node.
// Rows can share a class and differ in the argument their builder passes, as TXB and 5100 do.
struct TransmitterType {
  // Must be upper case: ParseDevices upper-cases the type and the lookup compares exactly.
  const char* name;
  double spanStart;
  double spanEnd;
  uint8_t unitIndex;
  uint32_t revision;
  uint32_t product;  // default serial number: product * 1000 + node ID
  Builder build;
};

const std::vector<TransmitterType>& transmitterTypes() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TransmitterType> types = {
      {"TXA", 0.0, 16.0, 1, 0x00020000, SimTXA::kProductTXA,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXA>(b, id, s, false);
       }},
      {"TXAV1", 0.0, 10.0, 1, 0x00010000, SimTXA::kProductTXAV1,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXA>(b, id, s, true);
       }},
      {"TXB", 0.0, 10.0, 1, 0x00010005, SimTXB::kTXB.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXB>(b, id, s, SimTXB::kTXB);
       }},
      {"CRV5", 0.0, 40.0, 1, 0x00010000, SimTXB::kCRV5.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXB>(b, id, s, SimTXB::kCRV5);
       }},
      {"M7X", -1.0, 25.0, 1, 0x00010002, SimM7X::kProduct,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimM7X>(b, id, s);
       }},
      {"5100", 0.0, 6.0, 1, 0x00020001, SimTXB::k5100.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXB>(b, id, s, SimTXB::k5100);
       }},
      {"5200", 0.0, 60.0, 1, 0x00020001, SimTXB::k5200.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXB>(b, id, s, SimTXB::k5200);
       }},
      {"6400", 0.0, 1000.0, 6, 0x00010003, SimTXB::k6400.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimTXB>(b, id, s, SimTXB::k6400);
       }},
      {"CRVJ1939", 0.0, 40.0, 1, 0x00010000, SimJ1939::kCRV.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimJ1939>(b, id, s, SimJ1939::kCRV);
       }},
      {"6400J1939", 0.0, 1000.0, 6, 0x00010000, SimJ1939::k6400.product,
       [](SimBus& b, uint8_t id, const SimTransmitterSetup& s) {
         return std::make_unique<SimJ1939>(b, id, s, SimJ1939::k6400);
       }},
  };
  return types;
}

std::unique_ptr<SimCanOpenNode> createTransmitter(SimBus& bus, const SimDeviceSpec& entry,
                                                  const TransmitterType& type) {
  SimTransmitterSetup setup;
  setup.spanStart = type.spanStart;
  setup.spanEnd = type.spanEnd;
  setup.unitIndex = type.unitIndex;
  setup.revision = type.revision;
  // Runs after the defaults are in place, so that an option can replace them, and before the
  // build, which takes its settings from setup.
  const QMap<QString, QString> rest = ApplyTransmitterOptions(entry, setup);
  // A serial still 0 counts as not given. The node ID keeps devices of one type apart: CRVJ1939
  // (product 2501) at node 5 gets 2501005.
  if (setup.serial == 0) setup.serial = type.product * 1000 + entry.nodeId;
  std::unique_ptr<SimTransmitter> node = type.build(bus, entry.nodeId, setup);
  FinishTransmitter(*node, entry, rest);
  return node;
}

}  // namespace

QStringList SimDeviceTypes() {
  QStringList names;
  for (const TransmitterType& t : transmitterTypes()) names << QString::fromLatin1(t.name);
  // FOREIGN has no table row, so it is added by hand to appear in the error message of
  // CreateSimDevice.
  names << QStringLiteral("FOREIGN");
  return names;
}

std::unique_ptr<SimCanOpenNode> CreateSimDevice(SimBus& bus, const SimDeviceSpec& entry) {
  if (entry.type == QLatin1String("FOREIGN")) return createForeign(bus, entry);
  for (const TransmitterType& t : transmitterTypes())
    if (entry.type == QLatin1String(t.name)) return createTransmitter(bus, entry, t);
  throw std::invalid_argument(QStringLiteral("Unknown device type \"%1\" (known: %2)")
                                  .arg(entry.type, SimDeviceTypes().join(QStringLiteral(", ")))
                                  .toStdString());
}

}  // namespace sim
