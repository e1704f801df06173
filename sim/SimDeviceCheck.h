#pragma once

#include <QString>

namespace sim {

// Checks a DEVICES list the way the simulation would build it (syntax, types, options and their
// values) without touching the running simulation; raises std::invalid_argument with the reason.
void CheckSimDevices(const QString& devices);

}  // namespace sim
