#pragma once

#include "sim/transmitters/SimTransmitter.h"

namespace sim {

// The TX-B family: TX-B, CRV-5 and the velto 5100, 5200 and 6400. Float pressure, range and
// adjustment objects scaled by the decimal-point position, no temperature, float calibration
// coefficients KA/KB and the whole parameter EEPROM at 0x20FF (subindex = cell): a factory block
// (0x00-0x7F) and a user block (0x80-0xFF). Node ID and bit rate in 0x2320/0x2321 (cells 0x81/0x82).
class SimTXB : public SimTransmitter {
 public:
  struct Variant {
    const char* typeName;    // "TXB", "CRV5", "5100", ...
    const char* deviceName;  // four characters of 0x1008
    uint32_t vendor;
    uint32_t product;
  };
  static const Variant kTXB, kCRV5, k5100, k5200, k6400;

  SimTXB(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, const Variant& variant);

  QString typeName() const override { return QString::fromLatin1(mVariant.typeName); }

 protected:
  bool autoOperational() const override { return value(0x2330, 0) != 0; }

 private:
  static Layout layout();
  void defineMeasurement();
  void writeFactoryChecksums();

  Variant mVariant;
};

}  // namespace sim
