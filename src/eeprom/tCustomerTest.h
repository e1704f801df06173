#pragma once

#include <QStringList>
#include <cstdint>

class tCANopenDMU;
class IPrompter;

// The check of the customer variant "Lanter": the EEPROM cells 0x01 (device variant), 0x1E (factory
// transmission type) and 0x8A (user transmission type) must all hold 0xFD (transmission on remote
// request only). The node is then started and its first transmit PDO requested with a remote frame;
// its first four data bytes are shown as process value, counter and status.
class tCustomerTest {
 public:
  static constexpr uint32_t kPdoWaitMs = 500;

  tCustomerTest(tCANopenDMU& pDMU, IPrompter& pPrompter) : mDMU(pDMU), mPrompter(pPrompter) {}

  // The lines of the result memo. A failed read shows an error box and "--" as its value; the PDO
  // lines show zeros when the remote frame cannot be sent or no answer of the addressed node's PDO
  // (0x180 + node ID) arrives within kPdoWaitMs, whatever else the bus carries. Node ID 0 raises the
  // range error before anything is sent (its NMT start would start every node).
  QStringList Run();

 private:
  // The PDO's first four data bytes, low byte first; 0 when none came.
  uint32_t RequestPdo();

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
};
