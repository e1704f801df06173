#pragma once

#include "sim/transmitters/SimTransmitter.h"

namespace sim {

// A J1939 transmitter (CRV/J1939 or velto 6400/J1939). After a reset it works in J1939 mode and
// answers no SDO; the four characters of the service key, sent one per SDO upload of 0x2000 as the
// subindex, switch it into the CANopen service mode, where the fourth upload is answered. In service
// mode it offers the raw pressure value (0x6130/1), the AD value (0x2080) and its EEPROM (0x20FF).
class SimJ1939 : public SimTransmitter {
 public:
  struct Variant {
    const char* typeName;    // "CRVJ1939", "6400J1939"
    const char* deviceName;  // four characters of 0x1008
    uint32_t vendor;
    uint32_t product;
  };
  static const Variant kCRV, k6400;

  SimJ1939(SimBus& bus, uint8_t nodeId, const SimTransmitterSetup& setup, const Variant& variant);

  QString typeName() const override { return QString::fromLatin1(mVariant.typeName); }
  bool serviceMode() const { return mServiceMode; }

 protected:
  bool handleOtherFrame(const CanMsg& msg) override;
  void onReset(bool application) override;

 private:
  Variant mVariant;
  bool mServiceMode = false;
  int mKeyPosition = 0;
};

}  // namespace sim
