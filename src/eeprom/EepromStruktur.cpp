/*
 * Tells for a cell of a TX-A EEPROM which value it belongs to and what that value is. The
 * constructor spreads the layout table over one entry per byte, SetDaten stores the bytes as the
 * editor reads them, and DescribeEepromEntry gathers the bytes of the value around a cell and
 * decodes them. Until SetDaten has run for a cell, its byte counts as 0.
 */
#include "eeprom/EepromStruktur.h"

#include <QLatin1StringView>
#include <bit>
#include <cstring>

namespace {

// One run of the layout table: kCount consecutive entries from kFirst. A multi-byte type spans its size;
// a run of one-byte entries repeats the description for each byte.
struct tRun {
  int first;
  int count;
  const char* text;
  tDatentyp type;
};

// The runs follow each other without a gap from 0x00 to 0x7F. A run of a multi-byte type must have
// as many entries as the type has bytes, and its text must differ from both neighbours, because
// DescribeEepromEntry finds the ends of a value by comparing texts. The same text further away
// does no harm, as with "Guard_Time" at 0x01 and 0x3D.
constexpr tRun kLayout[] = {
    {0x00, 1, "Number of Subindizes", dtU8},
    {0x01, 2, "Guard_Time", dtU16},
    {0x03, 1, "Life_Time_Factor", dtU8},
    {0x04, 1, "Variante", dtU8},
    {0x05, 2, "leer", dtU8},
    {0x07, 1, "User defined Bit Rate (DIP-Switch)", dtU8},
    {0x08, 1, "Selected Bit Rate", dtU8},
    {0x09, 1, "Node Id", dtU8},
    {0x0A, 1, "Temperatur-Korrektur", dtU8},
    {0x0B, 2, "Event Timer", dtU16},
    {0x0D, 2, "AI_Input_Offset", dtU16},
    {0x0F, 4, "HW_Version (ASCII)", dtString},
    {0x13, 4, "res. for comp. reas.", dtU8},
    {0x17, 1, "leer", dtU8},
    {0x18, 4, "ProductCode", dtU32},
    {0x1C, 4, "res. for comp. reas.", dtU8},
    {0x20, 4, "SerialNumber", dtU32},
    {0x24, 2, "(Tx)PDO ID", dtU16},
    {0x26, 1, "(Tx)PDO Transmission Type", dtU8},
    {0x27, 2, "Mapped Object Index", dtU16},
    {0x29, 1, "Mapped Object Subindex", dtU8},
    {0x2A, 1, "Mapped Object Length", dtU8},
    {0x2B, 1, "1A00SubIdx", dtU8},
    {0x2C, 4, "Manufacturer Device Name", dtString},
    {0x30, 9, "leer", dtU8},
    {0x39, 4, "AI End Scaling2", dtS32},
    {0x3D, 2, "Guard_Time", dtU16},
    {0x3F, 1, "Life_Time_Factor", dtU8},
    {0x40, 2, "(Tx)PDO ID", dtU16},
    {0x42, 1, "(Tx)PDO Transmission Type", dtU8},
    {0x43, 1, "User defined Bit Rate (DIP-Switch)", dtU8},
    {0x44, 1, "Selected Bit Rate", dtU8},
    {0x45, 1, "Node Id", dtU8},
    {0x46, 1, "AI Filter Type", dtU8},
    {0x47, 1, "Datum_nächste_Kal_Monat", dtU8},
    {0x48, 2, "Datum_nächste_Kal_Jahr", dtU16},
    {0x4A, 1, "Datum_letzte_Kal_Monat", dtU8},
    {0x4B, 2, "Datum_letzte_Kal_Jahr", dtU16},
    {0x4D, 2, "leer", dtU8},
    {0x4F, 2, "Event Timer", dtU16},
    {0x51, 2, "AI_Input_Offset", dtS16},
    {0x53, 2, "AI_Span_Start", dtS16},
    {0x55, 2, "AI_Span_End", dtS16},
    {0x57, 2, "Pressure_Overflow_Count", dtU16},
    {0x59, 2, "Pressure_Underflow_Count", dtU16},
    {0x5B, 2, "Temperature_Overflow_Count", dtU16},
    {0x5D, 2, "Temperature_Underflow_Count", dtU16},
    {0x5F, 2, "1st Mapped Object Index", dtU16},
    {0x61, 1, "1st Mapped Object Subindex", dtU8},
    {0x62, 1, "1st Mapped Object Length", dtU8},
    {0x63, 1, "1A00SubIdx", dtU8},
    {0x64, 2, "Producer_Heartbeat_Time", dtU16},
    {0x66, 4, "AI Filter Constant", dtFloat},
    {0x6A, 2, "AI Start Scaling", dtS16},
    {0x6C, 2, "AI End Scaling", dtS16},
    {0x6E, 4, "AI Span Start2", dtS32},
    {0x72, 4, "AI Span End2", dtS32},
    {0x76, 4, "AI Input Offset2", dtS32},
    {0x7A, 4, "AI Start Scaling2", dtS32},
    {0x7E, 2, "leer", dtU8},
};

const char* const kBytePart2[] = {"L", "H"};
const char* const kBytePart4[] = {"1", "2", "3", "4"};

}  // namespace

int DatentypSize(tDatentyp pType) {
  switch (pType) {
    case dtU8:
      return 1;
    case dtU16:
    case dtS16:
      return 2;
    // Covers dtU32, dtS32, dtFloat and dtString; a new type of another size needs its own case, or
    // its bytes are grouped wrongly.
    default:
      return 4;
  }
}

tEepromStruktur::tEepromStruktur() {
  for (const tRun& run : kLayout) {
    const int size = DatentypSize(run.type);
    for (int i = 0; i < run.count; ++i) {
      // i indexes the suffix tables, so a multi-byte run with a count above its type's size would
      // read past their end. One-byte runs may have any length and get no suffix.
      const char* part = size == 2 ? kBytePart2[i] : size == 4 ? kBytePart4[i] : "";
      EepromEntries[std::size_t(run.first + i)] = {run.text, part, run.type, 0};
    }
  }
}

void tEepromStruktur::SetDaten(int pIndex, uint8_t pValue) {
  if (pIndex >= 0 && pIndex < kEntries) EepromEntries[std::size_t(pIndex)].Daten = pValue;
}

QString tEepromStruktur::DescribeEepromEntry(int pIndex) const {
  if (pIndex < 0 || pIndex >= kEntries) return {};
  const tEepromEntry& entry = Entry(pIndex);
  const int size = DatentypSize(entry.Datentyp);
  // A one-byte type stays at its own cell even inside a longer run, so 0x31 among the nine "leer"
  // bytes shows just its own value. Larger types widen to both sides while the text stays the
  // same: index 0x02 gives lo 1 and hi 2.
  int lo = pIndex, hi = pIndex;
  if (size > 1) {
    while (lo > 0 && std::strcmp(Entry(lo - 1).Beschreibung, entry.Beschreibung) == 0) --lo;
    while (hi < kEntries - 1 && std::strcmp(Entry(hi + 1).Beschreibung, entry.Beschreibung) == 0) ++hi;
  }
  // Guards the decoding below, which takes the cells lo to lo + size - 1 as the bytes of the
  // value.
  if (hi - lo != size - 1) return QStringLiteral("Datentyp inkonsistent!");

  auto byte = [this](int i) { return uint32_t(Entry(i).Daten); };
  const uint32_t word = size >= 2 ? byte(hi) << 8 | byte(lo) : 0;
  const uint32_t dword =
      size == 4 ? byte(lo) | byte(lo + 1) << 8 | byte(lo + 2) << 16 | byte(lo + 3) << 24 : 0;
  QString value;
  switch (entry.Datentyp) {
    case dtU8:
      value = QString::number(entry.Daten);
      break;
    case dtU16:
      value = QString::number(word);
      break;
    case dtS16:  // two's complement
      // The bytes 9C FF form 0xFF9C, which reads as -100.
      value = QString::number(int16_t(uint16_t(word)));
      break;
    case dtU32:
      value = QString::number(dword);
      break;
    case dtS32:
      value = QString::number(int32_t(dword));
      break;
    case dtFloat:
      // The four bytes are the bit pattern of a float: 00 00 80 3F form 0x3F800000, shown as "1".
      value = QString::number(double(std::bit_cast<float>(dword)), 'g', 7);
      break;
    case dtString:
      for (int i = lo; i <= hi; ++i) value += QChar(ushort(Entry(i).Daten));
      break;
  }
  return QString::fromUtf8(entry.Beschreibung) + QStringLiteral("\r\n") + value;
}
