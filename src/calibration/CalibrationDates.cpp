/*
 * Writes and reads a device's last and next calibration dates as separate year, month and day
 * fields. StorageOf gives the table of cells for a device type, and the other functions take from
 * it what that type can keep. Write checks the years before it touches the device and then writes
 * the cells in table order. Read collects the fields first and builds a date only if all its cells
 * could be read. For a type without a table the yes/no queries answer false, while Write and Read
 * throw eSendaro.
 */
#include "calibration/CalibrationDates.h"

#include <vector>

#include "calibration/CalibrationTexts.h"
#include "common/IPrompter.h"
#include "common/eSendaro.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"

namespace {

constexpr int kYearNotHeld = 1532;

// The order matters: Read uses these values as column numbers of its year, month, day array.
enum class Field { Year, Month, Day };

// One stored field: object index/subindex, or an EEPROM address (index 0).
struct Cell {
  // True for a cell of the next calibration date, false for one of the last.
  bool next;
  Field field;
  uint16_t index;
  uint8_t sub;  // subindex, or the EEPROM address
};

// Modulo100 keeps only the last two digits: 2031 is stored as 31 and read back as 31 + 2000.
enum class YearCoding { Full, Modulo100 };

struct Storage {
  YearCoding year;
  std::vector<Cell> cells;  // in writing order
};

// The tables are static, so the returned pointer stays valid for the whole run. Adding a type
// means adding a table and a line to the selection below.
const Storage* StorageOf(tDMUType t) {
  static const Storage txa{YearCoding::Full,
                           {{false, Field::Year, 0x2201, 0},
                            {false, Field::Month, 0x2202, 0},
                            {true, Field::Year, 0x2204, 0},
                            {true, Field::Month, 0x2205, 0}}};
  // No cell here belongs to a next date, so Write ignores pNext for these types and Read hands
  // back an invalid one.
  static const Storage txb{
      YearCoding::Modulo100,
      {{false, Field::Year, 0x2201, 0}, {false, Field::Month, 0x2202, 0}, {false, Field::Day, 0x2203, 0}}};
  static const Storage txav1{YearCoding::Full,
                             {{false, Field::Year, 0x2004, 2},
                              {false, Field::Month, 0x2004, 1},
                              {true, Field::Year, 0x2003, 2},
                              {true, Field::Month, 0x2003, 1}}};
  // With index 0 the last number is an EEPROM address: 10 to 12 hold the last date's day, month
  // and year, 13 to 15 those of the next.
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

// An empty answer means no objection. It is also given for a type without a table and for an
// invalid date, so it does not prove the date valid.
QString YearProblem(int pType, const QDate& pDate) {
  const Storage* s = StorageOf(tDMUType(pType));
  if (!s || !pDate.isValid()) return {};
  // A two-digit year is read back + 2000; a full year is a number of four digits at most.
  const int first = s->year == YearCoding::Modulo100 ? 2000 : 1;
  const int last = s->year == YearCoding::Modulo100 ? 2099 : 9999;
  // With two digits 1999 would be stored as 99 and come back as 2099, so it is refused with the
  // range 2000 to 2099.
  if (pDate.year() >= first && pDate.year() <= last) return {};
  return ResourceHandler.getResourceString(kYearNotHeld).arg(pDate.year()).arg(first).arg(last);
}

bool Write(tCANopenDMU& pDMU, IPrompter& pPrompter, const QDate& pLast, const QDate& pNext) {
  const Storage& s = RequireStorage(pDMU.DMUType());
  // A year the device cannot hold would come back as another one: nothing is written then.
  QString problem = YearProblem(pDMU.DMUType(), pLast);
  // The next date's year counts only where the type keeps one; otherwise the caller may pass
  // anything for it.
  if (problem.isEmpty() && HasNextDate(pDMU.DMUType())) problem = YearProblem(pDMU.DMUType(), pNext);
  if (!problem.isEmpty()) {
    pPrompter.error(problem);
    return false;
  }
  uint32_t err = 0;
  // For dtTXA alone an access code goes out ahead of the cells. Its result is not counted in
  // failures, which the cells alone decide.
  if (pDMU.DMUType() == dtTXA) {
    uint32_t code = 0;
    if (pDMU.WriteCalibrationAccessCode(code, err) != SDO_OK)
      pPrompter.error(ResourceHandler.getResourceString(120));
  }
  // A failed cell does not stop the loop, so the user gets one message however many fail. After a
  // false result the device may hold a mix of old and new fields.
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
    // The cast loses nothing: a cell with index 0 occurs only with two-digit years, so each value
    // is at most 99.
    if (c.index == 0)
      rc = pDMU.WriteMemory(mtEEPROM, c.sub, uint8_t(value), err);
    else
      rc = pDMU.W_Object(c.index, c.sub, value, err, 0);
    if (rc != SDO_OK) ++failures;
  }
  if (failures != 0) pPrompter.error(CalText::Text(CalText::WriteDateFailed));
  return failures == 0;
}

// The outputs are set only at the very end, so they and pReason stay untouched if this throws. A
// date the type does not keep, or that could not be read, comes back invalid.
bool Read(tCANopenDMU& pDMU, IPrompter& pPrompter, QDate& pLast, QDate& pNext, QString* pReason) {
  const Storage& s = RequireStorage(pDMU.DMUType());
  // For a type without day cells, a stored year 2024 and month 5 thus become 1 May 2024.
  int fields[2][3] = {{0, 1, 1}, {0, 1, 1}};  // year, month, day; a day not kept is the 1st
  bool kept[2] = {false, false};
  bool readable[2] = {true, true};
  QString reason;
  for (const Cell& c : s.cells) {
    const int which = c.next ? 1 : 0;
    kept[which] = true;
    uint32_t value = 0, err = 0;
    uint8_t rc = 0;
    if (c.index == 0) {
      uint8_t byte = 0;
      rc = pDMU.ReadMemory(mtEEPROM, c.sub, byte, err);
      // After a failure value carries the answer data instead of a field, because DeviceErrorText
      // below takes it from there.
      value = rc == SDO_OK ? byte : pDMU.LastAnswerData();
    } else {
      rc = pDMU.R_Object(c.index, c.sub, value, err);
    }
    if (rc != SDO_OK) {
      // Only the date this cell belongs to is given up; the loop goes on, so the other one can
      // still be returned. The reason kept is that of the first failure.
      readable[which] = false;
      if (reason.isEmpty()) reason = DeviceErrorText(rc, value, err, pDMU.mNodeID);
      continue;
    }
    // A value no date can hold becomes 0, which makes the date invalid. A two-digit year is taken
    // + 2000, the stored 0 of the year 2000 included.
    int v = value > 9999 ? 0 : int(value);
    // A stored 24 becomes 2024. The repeated range test keeps an oversized value at 0, which would
    // otherwise turn into the valid year 2000.
    if (value <= 9999 && c.field == Field::Year && s.year == YearCoding::Modulo100) v += 2000;
    fields[which][int(c.field)] = v;
  }
  // A date with a field that could not be read is no date: nothing is made up for it.
  QDate dates[2];
  for (int i = 0; i < 2; ++i) {
    if (!kept[i] || !readable[i]) continue;
    dates[i] = QDate(fields[i][0], fields[i][1], fields[i][2]);
    // Fields that were read but form no date are an error of their own: 2024, 2 and 31 throw with
    // "31.2.2024" in the text. This comes before any read failure of the other date is reported.
    if (!dates[i].isValid())
      throw eSendaro(CalText::Text(CalText::InvalidDeviceDate) +
                     QStringLiteral("%1.%2.%3").arg(fields[i][2]).arg(fields[i][1]).arg(fields[i][0]));
  }
  // A date the type does not keep still counts as readable here, so its absence is no failure.
  const bool failed = !readable[0] || !readable[1];
  if (failed) pPrompter.error(CalText::Text(CalText::ReadDateFailed) + QLatin1Char('\n') + reason);
  if (pReason) *pReason = reason;
  pLast = dates[0];
  pNext = dates[1];
  return !failed;
}

}  // namespace CalibrationDates
