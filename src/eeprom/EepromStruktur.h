#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Data type of one value in the TX-A EEPROM layout.
enum tDatentyp : uint8_t { dtU8 = 0, dtU16 = 1, dtS16 = 2, dtU32 = 3, dtS32 = 4, dtFloat = 5, dtString = 6 };

// Bytes per value of each data type.
int DatentypSize(tDatentyp pType);

// One byte of the TX-A parameter EEPROM (subindex of object 0x20FF): the value it belongs to, its part
// of that value ("L"/"H", "1".."4", or empty), the value's type and the byte last read.
struct tEepromEntry {
  const char* Beschreibung;
  const char* SubBeschreibung;
  tDatentyp Datentyp;
  uint8_t Daten;
};

// The layout of the TX-A parameter EEPROM: 128 entries, one per subindex 0..127 of 0x20FF. The bytes of a
// multi-byte value are consecutive entries with the same description, least significant byte first.
class tEepromStruktur {
 public:
  static constexpr int kEntries = 128;

  tEepromStruktur();

  // Stores the byte read for entry pIndex (ignored outside 0..127).
  void SetDaten(int pIndex, uint8_t pValue);
  const tEepromEntry& Entry(int pIndex) const { return EepromEntries.at(std::size_t(pIndex)); }

  // The name of the value entry pIndex belongs to, a line break and the whole value decoded from the
  // bytes last read; "Datentyp inkonsistent!" when the bytes around it do not add up to the type's size.
  // An index outside 0..127 has no entry and gives the empty text.
  QString DescribeEepromEntry(int pIndex) const;

 private:
  std::array<tEepromEntry, kEntries> EepromEntries;
};
