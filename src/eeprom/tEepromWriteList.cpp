/*
 * Converts the rows to byte pairs first and then writes the pairs in list order, collecting an
 * error line for each write that fails. If an address occurs twice, both writes are sent, the
 * later row last.
 */
#include "eeprom/tEepromWriteList.h"

#include <utility>
#include <vector>

#include "common/IPrompter.h"
#include "common/NumberText.h"
#include "common/TResourceHandler.h"
#include "device/DeviceCoding.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"

namespace {

uint8_t ByteOfText(const QString& pText) {
  const uint32_t v = NumberText::HexValue(pText);
  // Checked before the cast, which would otherwise cut 1FF down to FF and address or write a
  // different byte.
  DeviceCoding::RequireFits(v, 0xFF);
  return uint8_t(v);
}

}  // namespace

QStringList tEepromWriteList::Write(const QList<tEepromWriteRow>& pRows) {
  if (!IsTXBFamily(mDMU.DMUType())) {
    mPrompter.message(IPrompter::Kind::Plain, ResourceHandler.getResourceString(1900));
    return {};
  }
  std::vector<std::pair<uint8_t, uint8_t>> pairs;
  for (const tEepromWriteRow& row : pRows)
    if (!row.adr.isEmpty() && !row.dat.isEmpty())
      pairs.emplace_back(ByteOfText(row.adr), ByteOfText(row.dat));

  QStringList errors;
  for (const auto& [adr, value] : pairs) {
    uint32_t data = value, canErr = 0;
    const uint8_t rc = mDMU.RW_Object(atWrite, 0x20FF, adr, data, canErr, 0);
    if (rc != SDO_OK) errors << DeviceErrorText(rc, data, canErr, mDMU.mNodeID);
  }
  return errors;
}
