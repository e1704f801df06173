#include "calibration/CalibrationDates.h"

#include <vector>

#include "calibration/CalibrationTexts.h"
#include "common/IPrompter.h"
#include "common/eSendaro.h"
#include "device/tCANopenDMU.h"

namespace {

enum class Field { Year, Month, Day };

// One stored field: object index/subindex, or an EEPROM address (index 0).
struct Cell {
  bool next;
  Field field;
  uint16_t index;
  uint8_t sub;  // subindex, or the EEPROM address
};

enum class YearCoding { Full, Modulo100 };

struct Storage {
  YearCoding year;
  std::vector<Cell> cells;  // in writing order
};

const Storage* StorageOf(tDMUType t) {
  static const Storage txa{YearCoding::Full,
                           {{false, Field::Year, 0x2201, 0},
                            {false, Field::Month, 0x2202, 0},
                            {true, Field::Year, 0x2204, 0},
                            {true, Field::Month, 0x2205, 0}}};
  static const Storage txb{
      YearCoding::Modulo100,
      {{false, Field::Year, 0x2201, 0}, {false, Field::Month, 0x2202, 0}, {false, Field::Day, 0x2203, 0}}};
  static const Storage txav1{YearCoding::Full,
                             {{false, Field::Year, 0x2004, 2},
                              {false, Field::Month, 0x2004, 1},
                              {true, Field::Year, 0x2003, 2},
                              {true, Field::Month, 0x2003, 1}}};
  static const Storage m7x{YearCoding::Modulo100,
                           {{false, Field::Year, 0, 12},
                            {false, Field::Month, 0, 11},
                            {false, Field::Day, 0, 10},
                            {true, Field::Year, 0, 15},
                            {true, Field::Month, 0, 14},
                            {true, Field::Day, 0, 13}}};
  if (t == dtTXA) return &txa;
  if (IsTXBFamily(t)) return &txb;
  if (t == dtTXAV1) return &txav1;
  if (t == dtM7X) return &m7x;
  return nullptr;
}

const Storage& RequireStorage(tDMUType t) {
  const Storage* s = StorageOf(t);
  if (!s) throw eSendaro(QStringLiteral("Unknown DMU-Type!"));
  return *s;
}

}  // namespace

namespace CalibrationDates {

bool Supported(int pType) {
  return StorageOf(tDMUType(pType)) != nullptr;
}

bool HasNextDate(int pType) {
  const Storage* s = StorageOf(tDMUType(pType));
  if (!s) return false;
  for (const Cell& c : s->cells)
    if (c.next) return true;
  return false;
}

bool HasDay(int pType) {
  const Storage* s = StorageOf(tDMUType(pType));
  if (!s) return false;
  for (const Cell& c : s->cells)
    if (c.field == Field::Day) return true;
  return false;
}

bool Write(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext) {
  const Storage& s = RequireStorage(pDMU.DMUType());
  uint32_t err = 0;
  if (pDMU.DMUType() == dtTXA) {
    uint32_t code = 0;
    if (pDMU.WriteCalibrationAccessCode(code, err) != SDO_OK)
      pPrompter.error(ResourceHandler.getResourceString(120));
  }
  int failures = 0;
  for (const Cell& c : s.cells) {
    const QDate& d = c.next ? pNext : pLast;
    uint32_t value = 0;
    switch (c.field) {
      case Field::Year:
        value = uint32_t(s.year == YearCoding::Full ? d.year() : d.year() % 100);
        break;
      case Field::Month:
        value = uint32_t(d.month());
        break;
      case Field::Day:
        value = uint32_t(d.day());
        break;
    }
    uint8_t rc = 0;
    if (c.index == 0)
      rc = pDMU.WriteMemory(mtEEPROM, c.sub, uint8_t(value), err);
    else
      rc = pDMU.W_Object(c.index, c.sub, value, err, 0);
    if (rc != SDO_OK) ++failures;
  }
  if (failures != 0) pPrompter.error(CalText::Text(CalText::WriteDateFailed));
  return failures == 0;
}

bool Read(tCANopenDMU& pDMU, IPrompter& pPrompter, QDate& pLast, QDate& pNext) {
  const Storage& s = RequireStorage(pDMU.DMUType());
  int fields[2][3] = {{1970, 1, 1}, {1970, 1, 1}};  // year, month, day
  bool failed = false;
  for (const Cell& c : s.cells) {
    uint32_t value = 0, err = 0;
    uint8_t rc = 0;
    if (c.index == 0) {
      uint8_t byte = 0;
      rc = pDMU.ReadMemory(mtEEPROM, c.sub, byte, err);
      value = byte;
    } else {
      rc = pDMU.R_Object(c.index, c.sub, value, err);
    }
    if (rc != SDO_OK) {
      failed = true;
      continue;
    }
    // A value no date can hold becomes 0, which makes the date invalid. A two-digit year is taken
    // + 2000, the stored 0 of the year 2000 included.
    int v = value > 9999 ? 0 : int(value);
    if (value <= 9999 && c.field == Field::Year && s.year == YearCoding::Modulo100) v += 2000;
    fields[c.next ? 1 : 0][int(c.field)] = v;
  }
  const QDate last(fields[0][0], fields[0][1], fields[0][2]);
  const QDate next(fields[1][0], fields[1][1], fields[1][2]);
  for (int i = 0; i < 2; ++i) {
    const QDate& d = i == 0 ? last : next;
    if (!d.isValid())
      throw eSendaro(CalText::Text(CalText::InvalidDeviceDate) +
                     QStringLiteral("%1.%2.%3").arg(fields[i][2]).arg(fields[i][1]).arg(fields[i][0]));
  }
  if (failed) pPrompter.error(CalText::Text(CalText::ReadDateFailed));
  pLast = last;
  pNext = next;
  return !failed;
}

}  // namespace CalibrationDates
