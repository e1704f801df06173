/*
 * Builds a configuration document from SDO reads of the device. Read goes through the identity and
 * then the object list of the type; it calls Add for each value, and Add uses ReadOne to tell an
 * absent value from a failed access. The entries are gathered in a local document that replaces
 * the caller's at the very end, so a failed read leaves the caller's document untouched.
 */
#include "device/TransmitterConfigReader.h"

#include "canopen/EdsWriter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "device/ConfigValue.h"
#include "device/VendorNames.h"
#include "device/tCANopenDMU.h"

namespace {

constexpr uint32_t kAbortNoObject = 0x06020000;
constexpr uint32_t kAbortNoSubindex = 0x06090011;

}  // namespace

int TransmitterConfigReader::ReadOne(uint16_t pIndex, uint8_t pSub, uint32_t& pData) {
  uint32_t err = 0;
  const uint8_t rc = mDMU.R_Object(pIndex, pSub, pData, err);
  if (rc == SDO_OK) return 0;
  // After an abort pData holds the abort code, not a value.
  if (rc == SDO_ABORT && (pData == kAbortNoObject || pData == kAbortNoSubindex)) return 1;
  mFailure = tFailure{pIndex, pSub, rc, rc == SDO_ABORT ? pData : 0, err};
  return 2;
}

// Returns false only for a failed access. An absent value returns true without adding an entry,
// and pValue keeps what it held.
bool TransmitterConfigReader::Add(DcfDocument& pDocument, uint16_t pIndex, uint8_t pSub, uint16_t pType,
                                  const QString& pAccess, bool* pPresent, uint32_t* pValue) {
  uint32_t data = 0;
  const int r = ReadOne(pIndex, pSub, data);
  if (pPresent) *pPresent = r == 0;
  if (r == 2) return false;
  if (r == 1) return true;
  if (pValue) *pValue = data;
  DcfEntry e;
  e.index = pIndex;
  e.subindex = pSub;
  // A VAR is named as its object, a sub-entry as itself.
  const bool variable = pSub == 0 && !(pIndex >= 0x1400 && pIndex <= 0x1BFF) && pIndex != 0x1016;
  e.name = variable ? EdsWriter::ObjectName(pIndex) : EdsWriter::SubName(pIndex, pSub);
  e.dataType = pType;
  e.accessType = pAccess;
  const uint8_t size = ConfigObjects::SizeOf(pType);
  // Clears the bytes above the type's size: 0x1205 read for a one-byte type becomes 0x05.
  // Four-byte types are left out because a shift by 32 is undefined.
  if (size > 0 && size < 4) data &= (uint32_t(1) << (8 * size)) - 1;
  e.value = ConfigValue::Text(data, pType, pIndex, pSub, mDMU.mNodeID);
  pDocument.entries << e;
  return true;
}

bool TransmitterConfigReader::Read(DcfDocument& pDocument, bool pWithAdjustment, int pBitRateKbit) {
  if (!mDMU.TypeIdentified() || !ConfigObjects::Supported(mDMU.DMUType()))
    throw eSendaro(ResourceHandler.getResourceString(mDMU.TypeIdentified() ? 2253 : 2231));
  DcfDocument doc;
  doc.nodeId = mDMU.mNodeID;
  doc.bitRateKbit = pBitRateKbit;
  doc.productName = DMUTypeName(mDMU.DMUType());
  doc.nodeName = doc.productName;
  uint32_t identity[4] = {};
  // A sub-index that the device lacks leaves 0 in its place.
  for (uint8_t sub = 1; sub <= 4; ++sub) {
    if (!Add(doc, 0x1018, sub, 0x0007, QStringLiteral("ro"), nullptr, &identity[sub - 1])) return false;
  }
  doc.vendorId = identity[0];
  doc.productCode = identity[1];
  doc.revision = identity[2];
  doc.serialNumber = identity[3];
  doc.vendorName = VendorNameOfId(doc.vendorId);

  for (const ConfigObjects::tObject& o : ConfigObjects::Of(mDMU.DMUType())) {
    if (o.group == ConfigObjects::gAdjustment && !pWithAdjustment) continue;
    const QString rw = QStringLiteral("rw");
    if (o.shape == ConfigObjects::sVariable) {
      // Add also succeeds for an absent object. Without this comparison the name would go to the
      // entry of the object before it.
      const int before = int(doc.entries.size());
      if (!Add(doc, o.index, o.subindex, o.dataType, rw)) return false;
      if (o.name && doc.entries.size() > before) doc.entries.last().name = QLatin1String(o.name);
      continue;
    }
    // Sub-entry 0 says how many follow; a PDO mapping's sub 0 is written, the others are read only.
    bool present = false;
    uint32_t count = 0;
    const bool mapping = o.shape == ConfigObjects::sPdoMapping;
    if (!Add(doc, o.index, 0, 0x0005, mapping ? rw : QStringLiteral("ro"), &present, &count)) return false;
    if (!present) continue;
    // The count comes back unmasked, so its low byte is taken here. The limit bounds the reads: a
    // count of 200 in a mapping reads 64 entries.
    const uint32_t last = std::min<uint32_t>(count & 0xFF, o.shape == ConfigObjects::sPdoParameter ? 6 : 64);
    for (uint32_t sub = 1; sub <= last; ++sub) {
      const uint16_t type = o.shape == ConfigObjects::sPdoParameter
                                ? ConfigObjects::PdoParameterType(uint8_t(sub))
                                : o.dataType;
      if (!Add(doc, o.index, uint8_t(sub), type, rw)) return false;
    }
  }
  pDocument = doc;
  return true;
}
