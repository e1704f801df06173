#pragma once

#include <QStringList>
#include <array>
#include <cstdint>

class tCANopenDMU;
class IPrompter;

// The report of a TX-B family EEPROM: its factory block (0x00..0x7F) and user block (0x80..0xFF),
// one line per value, names and values separated by tabs.
namespace EepromReport {

using tBytes = std::array<uint8_t, 256>;

QStringList ReportLines(const tBytes& B);

// Reads the 256 bytes of 0x20FF from the connected device and gives the report, preceded by one line per
// failed read (the device error text and "an Adr. " with the address in decimal; the byte counts as 0).
// A device outside the TX-B family gives an information box and no lines.
QStringList Read(tCANopenDMU& pDMU, IPrompter& pPrompter);

}  // namespace EepromReport
