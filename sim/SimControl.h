#pragma once

#include <QString>

namespace sim {

class Simulation;

// Runs one control line of the bus server ("list", "reset NODE", "power NODE", "fault NODE KEY[=VALUE]",
// and the device commands such as "pressure NODE VALUE") and returns its answer line.
QString RunSimControl(Simulation& simulation, const QString& line);

}  // namespace sim
