/*
 * Owns the simulated devices and swaps them as a whole when a new list is configured. Bus options
 * are separated from the device entries first, since ParseDevices would reject a plain word.
 */
#include "sim/Simulation.h"

#include "sim/SimDeviceFactory.h"
#include "sim/SimDeviceSpec.h"

namespace sim {

Simulation& Simulation::instance() {
  static Simulation simulation;
  return simulation;
}

// Options of the bus itself stand in the list as plain words: "timed" (real bus time).
static bool IsBusOption(const QString& entry) {
  return entry.trimmed().compare(QLatin1String("timed"), Qt::CaseInsensitive) == 0;
}

bool Simulation::IsTimed(const QString& devices) {
  for (const QString& entry : devices.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (IsBusOption(entry)) return true;
  return false;
}

// "timed;1=TXB" gives "1=TXB"; "timed" alone gives an empty list, which configure() takes as the
// demo bus with timing on.
QString Simulation::DeviceEntries(const QString& devices) {
  QStringList entries;
  for (const QString& entry : devices.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!IsBusOption(entry)) entries << entry;
  return entries.join(QLatin1Char(';')).trimmed();
}

void Simulation::configure(const QString& devices) {
  // Held throughout while clear() locks it again, so the bus mutex must be recursive.
  std::lock_guard lock(mBus.mutex());
  const bool timed = IsTimed(devices);
  const QString list = DeviceEntries(devices);
  const QString text = list.isEmpty() ? DemoDevices() : list;
  const QList<SimDeviceSpec> entries = ParseDevices(text);
  std::vector<std::unique_ptr<SimCanOpenNode>> built;
  for (const SimDeviceSpec& entry : entries) built.push_back(CreateSimDevice(mBus, entry));
  // Comes after everything that can throw on a bad list, so the old devices survive an error. It
  // also resets the timing, text and configured flag, so these must be set afterwards.
  clear();
  mNodes = std::move(built);
  mBus.timing().setEnabled(timed);
  mDevicesText = devices.trimmed().isEmpty() ? DemoDevices() : devices.trimmed();
  mConfigured = true;
}

void Simulation::clear() {
  std::lock_guard lock(mBus.mutex());
  mNodes.clear();
  mBus.clearDelayed();
  mBus.refuseWrites(0);
  mBus.timing().setEnabled(false);
  mConfigured = false;
  mDevicesText.clear();
}

// Asks each node for its present ID. The pointer is valid until the next configure() or clear().
SimCanOpenNode* Simulation::node(uint8_t nodeId) const {
  for (const auto& n : mNodes)
    if (n->nodeId() == nodeId) return n.get();
  return nullptr;
}

}  // namespace sim
