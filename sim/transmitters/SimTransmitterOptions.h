#pragma once

#include <QMap>
#include <QString>
#include <memory>

#include "sim/SimDeviceSpec.h"
#include "sim/transmitters/SimTransmitter.h"

namespace sim {

// Takes the transmitter options of a DEVICES entry into setup: range=A..B (device unit), unit=NAME
// (Pa, bar, at, mmH2O, mHg, atm, psi, kg, N, t, kN), rev=MM.mm, serial=N, pressure=X (bar), abs,
// dec=N (decimal-point position), temperature=X (degrees). Returns the options it did not know.
// Raises std::invalid_argument for a bad value.
QMap<QString, QString> ApplyTransmitterOptions(const SimDeviceSpec& entry, SimTransmitterSetup& setup);

// Applies the options that every node knows to node, raises std::invalid_argument for any other,
// and starts the transmitter from its memory.
void FinishTransmitter(SimTransmitter& node, const SimDeviceSpec& entry, const QMap<QString, QString>& rest);

}  // namespace sim
