/*
 * Turns the text of a device configuration file into a DcfDocument, or into nullopt and an error
 * text at the first rule it breaks. ReadFile loads a bounded amount and hands it to Parse, which
 * lets EdsReader take the text apart, then checks the commissioning and the identity, and last
 * flattens the objects into one list of entries. Values stay text in the document; IntegerValue
 * turns one into a number for a given node ID.
 */
#include "canopen/DcfReader.h"

#include <QFile>
#include <QSet>

#include "canopen/DcfWriter.h"
#include "canopen/EdsReader.h"

namespace {

// Base 0 lets the prefix choose, so "0x1F" and "31" both give 31. A sign is refused, so
// IntegerValue has to take a minus off before it calls this. Empty text is no number, which makes
// a missing key fail like a bad one.
std::optional<uint64_t> Unsigned(const QString& pText) {
  bool ok = false;
  const qulonglong v = pText.trimmed().toULongLong(&ok, 0);
  if (!ok || pText.trimmed().startsWith(QLatin1Char('+')) || pText.trimmed().startsWith(QLatin1Char('-')))
    return std::nullopt;
  return uint64_t(v);
}

// Lower case, as Parse compares them with the keys of the parsed section. DcfWriter::Lines writes
// these seven keys; one added there has to be added here too, or Parse refuses the written file.
const QSet<QString>& CommissioningKeys() {
  static const QSet<QString> keys = {"nodeid",      "nodename",       "baudrate",        "netnumber",
                                     "networkname", "canopenmanager", "lss_serialnumber"};
  return keys;
}

bool Fail(QString* pError, const QString& pText) {
  if (pError) *pError = pText;
  return false;
}

DcfEntry Entry(uint16_t pIndex, uint8_t pSub, const EdsReader::Variable& pVar) {
  DcfEntry e;
  e.index = pIndex;
  e.subindex = pSub;
  e.name = pVar.name;
  e.dataType = pVar.dataType;
  e.accessType = pVar.accessType;
  e.value = pVar.parameterValue;
  return e;
}

}  // namespace

std::optional<DcfDocument> DcfReader::Parse(const QByteArray& pText, QString* pError) {
  if (pText.size() > kMaxSize) {
    Fail(pError, QStringLiteral("the file is larger than %1 KiB").arg(kMaxSize / 1024));
    return std::nullopt;
  }
  const auto eds = EdsReader::Parse(pText, pError);
  if (!eds) return std::nullopt;

  DcfDocument doc;
  const auto commissioning = eds->sections.constFind(QStringLiteral("devicecomissioning"));
  if (commissioning == eds->sections.constEnd()) {
    Fail(pError, QStringLiteral("section [DeviceComissioning] is missing"));
    return std::nullopt;
  }
  for (auto it = commissioning->cbegin(); it != commissioning->cend(); ++it)
    if (!CommissioningKeys().contains(it.key())) {
      Fail(pError, QStringLiteral("[DeviceComissioning]: unknown key %1").arg(it.key()));
      return std::nullopt;
    }
  const auto node = Unsigned(commissioning->value(QStringLiteral("nodeid")));
  if (!node || *node < 1 || *node > 127) {
    Fail(pError, QStringLiteral("[DeviceComissioning] NodeID: \"%1\" is no node ID of 1..127")
                     .arg(commissioning->value(QStringLiteral("nodeid"))));
    return std::nullopt;
  }
  doc.nodeId = uint8_t(*node);
  const auto rate = Unsigned(commissioning->value(QStringLiteral("baudrate")));
  if (!rate || !DcfWriter::KnownBitRate(int(*rate))) {
    Fail(pError, QStringLiteral("[DeviceComissioning] Baudrate: \"%1\" is no bit rate in kbit/s")
                     .arg(commissioning->value(QStringLiteral("baudrate"))));
    return std::nullopt;
  }
  doc.bitRateKbit = int(*rate);
  doc.nodeName = commissioning->value(QStringLiteral("nodename"));

  // Checked for presence first, because the value_or(0) below would turn a missing number into 0
  // without an error.
  for (const char* key : {"VendorNumber", "ProductNumber", "RevisionNumber"})
    if (eds->value(QStringLiteral("DeviceInfo"), QLatin1String(key)).isEmpty()) {
      Fail(pError, QStringLiteral("[DeviceInfo] %1 is missing").arg(QLatin1String(key)));
      return std::nullopt;
    }
  // The reader of the data sheet has checked them as 32-bit numbers.
  doc.vendorId = uint32_t(
      Unsigned(eds->value(QStringLiteral("DeviceInfo"), QStringLiteral("VendorNumber"))).value_or(0));
  doc.productCode = uint32_t(
      Unsigned(eds->value(QStringLiteral("DeviceInfo"), QStringLiteral("ProductNumber"))).value_or(0));
  doc.revision = uint32_t(
      Unsigned(eds->value(QStringLiteral("DeviceInfo"), QStringLiteral("RevisionNumber"))).value_or(0));
  doc.vendorName = eds->value(QStringLiteral("DeviceInfo"), QStringLiteral("VendorName"));
  doc.productName = eds->value(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName"));
  // The serial number is optional: absent or empty leaves 0 in the document, but a text that is
  // given must be a number of at most 32 bits.
  const QString serial = commissioning->value(QStringLiteral("lss_serialnumber"));
  if (!serial.isEmpty()) {
    const auto s = Unsigned(serial);
    if (!s || *s > 0xFFFFFFFFu) {
      Fail(pError,
           QStringLiteral("[DeviceComissioning] LSS_SerialNumber: \"%1\" is no 32-bit number").arg(serial));
      return std::nullopt;
    }
    doc.serialNumber = uint32_t(*s);
  }

  for (const EdsReader::Object& o : eds->objects) {
    // A DOMAIN without a value is skipped and leaves no entry in the document.
    if (o.objectType == 0x2) {
      if (!o.var.parameterValue.isEmpty()) {
        Fail(pError,
             QStringLiteral("[%1]: a DOMAIN cannot be configured").arg(o.index, 4, 16, QLatin1Char('0')));
        return std::nullopt;
      }
      continue;
    }
    // A VAR gives one entry at subindex 0, any other type one per sub-entry. Nothing is sorted
    // here; the entries keep the order in which EdsReader gives them.
    QList<DcfEntry> entries;
    if (o.objectType == 0x7) {
      entries << Entry(o.index, 0, o.var);
    } else {
      for (auto s = o.subs.cbegin(); s != o.subs.cend(); ++s) entries << Entry(o.index, s.key(), s.value());
    }
    for (const DcfEntry& e : entries) {
      if (e.value.size() > kMaxTextValue) {
        Fail(pError, QStringLiteral("[%1sub%2]: ParameterValue is longer than %3 characters")
                         .arg(e.index, 4, 16, QLatin1Char('0'))
                         .arg(e.subindex, 0, 16)
                         .arg(kMaxTextValue));
        return std::nullopt;
      }
      doc.entries << e;
    }
  }
  return doc;
}

std::optional<DcfDocument> DcfReader::ReadFile(const QString& pPath, QString* pError) {
  QFile file(pPath);
  if (!file.open(QIODevice::ReadOnly)) {
    Fail(pError, file.errorString());
    return std::nullopt;
  }
  // One byte past the limit is enough for Parse to see that the file is too large, without loading
  // the rest.
  const QByteArray data = file.read(qint64(kMaxSize) + 1);
  return Parse(data, pError);
}

std::optional<uint64_t> DcfReader::IntegerValue(const DcfEntry& pEntry, uint8_t pNodeId) {
  bool isSigned = false;
  const int bits = EdsReader::IntegerBits(pEntry.dataType, &isSigned);
  if (bits == 0 || !pEntry.hasValue()) return std::nullopt;
  QString t = pEntry.value.trimmed();
  uint64_t add = 0;
  // With node 5, "$NODEID+0x180" becomes 0x180 + 5 = 0x185.
  if (t.startsWith(QLatin1String("$NODEID"), Qt::CaseInsensitive)) {
    t = t.mid(7).trimmed();
    if (!t.startsWith(QLatin1Char('+'))) return std::nullopt;
    t = t.mid(1).trimmed();
    add = pNodeId;
  }
  const bool negative = isSigned && t.startsWith(QLatin1Char('-'));
  const auto magnitude = Unsigned(negative ? t.mid(1) : t);
  if (!magnitude) return std::nullopt;
  // A shift by 64 is undefined, so the full width gets its mask separately.
  const uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  // A negative number becomes its two's complement, cut to the type's width on return: "-2" in 16
  // bits gives 0xFFFE.
  const uint64_t v = negative ? (~*magnitude + 1) : *magnitude + add;
  if (!negative && v > mask) return std::nullopt;
  return v & mask;
}
