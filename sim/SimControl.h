#pragma once

#include <QString>

namespace sim {

class Simulation;

// Runs one control line of the bus server ("list", "reset NODE", "power NODE", "fault NODE KEY[=VALUE]",
// "fault NODE none", and the device commands such as "pressure NODE VALUE") and returns its answer line.
// NODE is 1..127; an answer that starts with "error:" says what was wrong.
QString RunSimControl(Simulation& simulation, const QString& line);

}  // namespace sim
