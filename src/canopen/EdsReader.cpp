/*
 * Turns the text of an electronic data sheet into an EdsReader::Document or refuses it with one
 * message. Parse makes a new Parser for each call, and Run takes it through a fixed order: split
 * the text into sections, check the fixed ones, collect the listed object indices, then build the
 * objects. Later steps work on what earlier ones left in mSections, mIndex and mListed, so the
 * order matters. A broken rule ends in Refuse, whose exception goes straight up to Parse, so no
 * step has to return an error or go on with half-checked input.
 */
#include "canopen/EdsReader.h"

#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {

// A section or key name: letters, digits and "_", at least one.
bool IsIdentifier(const QString& pText) {
  if (pText.isEmpty()) return false;
  for (QChar c : pText) {
    // The ranges are spelled out because QChar's own letter test would also accept letters such as
    // "é", which Latin-1 text can contain.
    const char16_t u = c.unicode();
    if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
      return false;
  }
  return true;
}

// The reason a file is refused; thrown inside the reader only.
struct tRefused {
  QString text;
};

// Because this never returns, code after a failed check can rely on it: past "if (!s) Refuse(...)"
// the pointer is set. Parse is the one place that catches tRefused, so the parser must run below
// it.
[[noreturn]] void Refuse(const QString& pText) {
  throw tRefused{pText};
}

QString Hex4(uint16_t pIndex) {
  return QStringLiteral("%1").arg(pIndex, 4, 16, QLatin1Char('0')).toUpper();
}

// An unsigned number in decimal, "0x" hexadecimal or octal with a leading 0, at most 64 bits.
std::optional<uint64_t> ParseUnsigned(const QString& pText) {
  QString t = pText;
  int base = 10;
  // "0x1F" is read in base 16 and "017" in base 8 as 15, while a lone "0" stays decimal because of
  // the size test.
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t = t.mid(2);
  } else if (t.size() > 1 && t.startsWith(QLatin1Char('0'))) {
    base = 8;
    t = t.mid(1);
  }
  // The largest 64-bit number has 22 digits in octal, the longest of the three forms. A bare "0x"
  // is empty by now and is refused here.
  if (t.isEmpty() || t.size() > 22) return std::nullopt;
  // Each digit is checked by hand because toULongLong alone would also take a plus sign or
  // surrounding spaces. A character that is no hex digit counts as 99 and fails in every base;
  // "08" fails because 8 is no octal digit.
  for (QChar c : t) {
    const int d = c.isDigit() ? c.digitValue()
                  : (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                      ? c.toLower().unicode() - 'a' + 10
                      : 99;
    if (d >= base) return std::nullopt;
  }
  bool ok = false;
  const qulonglong v = t.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  return uint64_t(v);
}

// A whole number key such as SupportedObjects or SubNumber.
uint64_t Number(const QString& pSection, const QString& pKey, const QString& pValue, uint64_t pMax) {
  // A missing key arrives as an empty value, which ParseUnsigned rejects. Callers can therefore
  // pass keys.value(...) for a required key without looking for it first.
  const auto v = ParseUnsigned(pValue);
  if (!v || *v > pMax)
    Refuse(QStringLiteral("[%1] %2: \"%3\" is no number up to %4").arg(pSection, pKey, pValue).arg(pMax));
  return *v;
}

// Compares the text itself, so "01" and "0x1" are refused although Number would read both as 1.
bool Flag(const QString& pSection, const QString& pKey, const QString& pValue) {
  if (pValue != QLatin1String("0") && pValue != QLatin1String("1"))
    Refuse(QStringLiteral("[%1] %2: \"%3\" is neither 0 nor 1").arg(pSection, pKey, pValue));
  return pValue == QLatin1String("1");
}

struct Section {
  QString name;  // as written
  int line = 0;
  QMap<QString, QString> keys;  // lower case
};

// This set and the two below hold lower-case names because ReadSections lowers each key before
// storing it. An entry with a capital letter would never match.
const QSet<QString>& FileInfoKeys() {
  static const QSet<QString> keys = {"filename",         "fileversion",      "filerevision", "edsversion",
                                     "description",      "creationtime",     "creationdate", "createdby",
                                     "modificationtime", "modificationdate", "modifiedby",   "lasteds"};
  return keys;
}

const QSet<QString>& DeviceInfoKeys() {
  static const QSet<QString> keys = {"vendorname",
                                     "vendornumber",
                                     "productname",
                                     "productnumber",
                                     "revisionnumber",
                                     "ordercode",
                                     "baudrate_10",
                                     "baudrate_20",
                                     "baudrate_50",
                                     "baudrate_125",
                                     "baudrate_250",
                                     "baudrate_500",
                                     "baudrate_800",
                                     "baudrate_1000",
                                     "simplebootupmaster",
                                     "simplebootupslave",
                                     "granularity",
                                     "dynamicchannelssupported",
                                     "groupmessaging",
                                     "nrofrxpdo",
                                     "nroftxpdo",
                                     "lss_supported",
                                     "canopensafetysupported"};
  return keys;
}

const QSet<QString>& ObjectKeys() {
  static const QSet<QString> keys = {"parametername",  "objecttype", "datatype",      "lowlimit",
                                     "highlimit",      "accesstype", "defaultvalue",  "pdomapping",
                                     "subnumber",      "objflags",   "compactsubobj", "denotation",
                                     "parametervalue", "uploadfile", "downloadfile"};
  return keys;
}

// Holds the state of a single run. Its members are filled step by step and not cleared, so an
// instance serves for one call of Run.
class Parser {
 public:
  EdsReader::Document Run(const QByteArray& pText) {
    // Tested before the split, so that an oversized text is not first copied into lines.
    if (pText.size() > EdsReader::kMaxSize) Refuse(QStringLiteral("the file is larger than 8 MiB"));
    ReadSections(pText);
    CheckFixedSections();
    ReadObjectLists();
    ReadObjects();
    // Takes in sections whose keys no step has checked, such as [Tools], so that Document::value
    // can reach them too.
    for (const Section& s : mSections) mDoc.sections.insert(s.name.toLower(), s.keys);
    return mDoc;
  }

 private:
  void ReadSections(const QByteArray& pText) {
    const QList<QByteArray> lines = pText.split('\n');
    // Points into mSections, so it is set again after each append, which may move the elements.
    Section* current = nullptr;
    for (int n = 0; n < lines.size(); ++n) {
      QByteArray raw = lines[n];
      if (raw.endsWith('\r')) raw.chop(1);
      // The line's number for a refusal, made only when one comes (a data sheet has thousands of lines).
      const auto where = [n] { return QStringLiteral("line %1: ").arg(n + 1); };
      // Latin-1 maps each byte to one character, so the decoding cannot fail. Trimming here lets
      // headers, keys and comments be indented.
      const QString line = QString::fromLatin1(raw).trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
      // Comment lines have been skipped by now, so they may hold control characters; headers and
      // keys may not.
      for (QChar c : line)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
          Refuse(where() + QStringLiteral("a control character"));
      if (line.startsWith(QLatin1Char('['))) {
        // "[]" has only two characters and is refused here. "[ ]" gets past this test, but its
        // trimmed name is empty and fails IsIdentifier.
        if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
          Refuse(where() + QStringLiteral("a section header must be [NAME]"));
        const QString name = line.mid(1, line.size() - 2).trimmed();
        if (!IsIdentifier(name)) Refuse(where() + QStringLiteral("bad section name \"%1\"").arg(name));
        if (mIndex.contains(name.toLower()))
          Refuse(where() + QStringLiteral("section [%1] given twice").arg(name));
        mIndex.insert(name.toLower(), int(mSections.size()));
        mSections.append(Section{name, n + 1, {}});
        current = &mSections.last();
        continue;
      }
      // Only the first "=" splits the line: "Description=a=b" gives the key Description and the
      // value "a=b". The value may be empty.
      const int eq = line.indexOf(QLatin1Char('='));
      if (eq < 0) Refuse(where() + QStringLiteral("neither a section, a key nor a comment"));
      if (!current) Refuse(where() + QStringLiteral("a key before the first section"));
      const QString key = line.left(eq).trimmed();
      if (!IsIdentifier(key)) Refuse(where() + QStringLiteral("bad key \"%1\"").arg(key));
      if (current->keys.contains(key.toLower()))
        Refuse(where() + QStringLiteral("key %1 given twice in [%2]").arg(key, current->name));
      current->keys.insert(key.toLower(), line.mid(eq + 1).trimmed());
    }
  }

  // Ignores case and returns null for an unknown section. The pointer stays valid because
  // mSections no longer changes once ReadSections is done.
  const Section* Find(const QString& pName) const {
    const auto it = mIndex.constFind(pName.toLower());
    return it == mIndex.constEnd() ? nullptr : &mSections[*it];
  }

  const Section& Require(const QString& pName) const {
    const Section* s = Find(pName);
    if (!s) Refuse(QStringLiteral("section [%1] is missing").arg(pName));
    return *s;
  }

  static void OnlyKeys(const Section& pSection, const QSet<QString>& pKeys) {
    for (auto it = pSection.keys.cbegin(); it != pSection.keys.cend(); ++it)
      if (!pKeys.contains(it.key()))
        Refuse(QStringLiteral("[%1]: unknown key %2").arg(pSection.name, it.key()));
  }

  void CheckFixedSections() {
    const Section& file = Require(QStringLiteral("FileInfo"));
    OnlyKeys(file, FileInfoKeys());
    const QString version = file.keys.value(QStringLiteral("edsversion"));
    if (version != QLatin1String("4.0") && version != QLatin1String("4"))
      Refuse(QStringLiteral("[FileInfo] EDSVersion must be 4.0, not \"%1\"").arg(version));
    for (const char* key : {"fileversion", "filerevision"})
      if (file.keys.contains(QLatin1String(key)))
        Number(file.name, QLatin1String(key), file.keys.value(QLatin1String(key)), 255);
    // "02-28-2024" passes, while "28-02-2024" fails because there is no month 28.
    static const QRegularExpression date(
        QStringLiteral("^(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{4}$"));
    // The hour goes up to 12 and AM or PM follows without a space: "02:30PM" passes, "14:30PM" and
    // "02:30 PM" do not.
    static const QRegularExpression time(QStringLiteral("^(0[0-9]|1[0-2]):[0-5][0-9](AM|PM)$"));
    for (const char* key : {"creationdate", "modificationdate"})
      if (file.keys.contains(QLatin1String(key)) &&
          !date.match(file.keys.value(QLatin1String(key))).hasMatch())
        Refuse(QStringLiteral("[FileInfo] %1 must be mm-dd-yyyy").arg(QLatin1String(key)));
    for (const char* key : {"creationtime", "modificationtime"})
      if (file.keys.contains(QLatin1String(key)) &&
          !time.match(file.keys.value(QLatin1String(key))).hasMatch())
        Refuse(QStringLiteral("[FileInfo] %1 must be hh:mmAM or hh:mmPM").arg(QLatin1String(key)));

    const Section& device = Require(QStringLiteral("DeviceInfo"));
    OnlyKeys(device, DeviceInfoKeys());
    // Keys that reach no branch, such as ProductName and OrderCode, are free text. A number or
    // flag key that is present but empty is refused.
    for (auto it = device.keys.cbegin(); it != device.keys.cend(); ++it) {
      const QString& k = it.key();
      if (k == QLatin1String("vendornumber") || k == QLatin1String("productnumber") ||
          k == QLatin1String("revisionnumber"))
        Number(device.name, k, it.value(), 0xFFFFFFFFu);
      else if (k == QLatin1String("granularity"))
        Number(device.name, k, it.value(), 64);
      else if (k == QLatin1String("nrofrxpdo") || k == QLatin1String("nroftxpdo"))
        Number(device.name, k, it.value(), 512);
      else if (k.startsWith(QLatin1String("baudrate_")) || k == QLatin1String("simplebootupmaster") ||
               k == QLatin1String("simplebootupslave") || k == QLatin1String("dynamicchannelssupported") ||
               k == QLatin1String("groupmessaging") || k == QLatin1String("lss_supported") ||
               k == QLatin1String("canopensafetysupported"))
        Flag(device.name, k, it.value());
    }

    if (const Section* dummy = Find(QStringLiteral("DummyUsage"))) {
      for (auto it = dummy->keys.cbegin(); it != dummy->keys.cend(); ++it) {
        static const QRegularExpression key(QStringLiteral("^dummy000[1-7]$"));
        if (!key.match(it.key()).hasMatch())
          Refuse(QStringLiteral("[DummyUsage]: unknown key %1").arg(it.key()));
        Flag(dummy->name, it.key(), it.value());
      }
    }
    if (const Section* comments = Find(QStringLiteral("Comments"))) {
      const uint64_t lines = Number(comments->name, QStringLiteral("Lines"),
                                    comments->keys.value(QStringLiteral("lines")), 0xFFFF);
      // Lines=2 needs three keys: Lines, Line1 and Line2. Together with the loop below, the count
      // leaves no room for a stray key: Line1 and Line02 give the right count, but then Line2 is
      // not found.
      if (uint64_t(comments->keys.size()) != lines + 1)
        Refuse(QStringLiteral("[Comments]: Lines=%1 but %2 lines").arg(lines).arg(comments->keys.size() - 1));
      for (uint64_t i = 1; i <= lines; ++i)
        if (!comments->keys.contains(QStringLiteral("line%1").arg(i)))
          Refuse(QStringLiteral("[Comments]: Line%1 is missing").arg(i));
    }
    // Only names are tested here: [Tools] or [Tool1] pass without a look at their keys.
    // ReadObjects skips names it does not match, so an unknown section has to be refused at this
    // point.
    static const QRegularExpression fixed(
        QStringLiteral("^(fileinfo|deviceinfo|dummyusage|comments|mandatoryobjects|optionalobjects|"
                       "manufacturerobjects|devicecomissioning|tools|tool[0-9]+)$"));
    static const QRegularExpression object(QStringLiteral("^[0-9a-f]{4}(sub[0-9a-f]{1,2})?$"));
    for (const Section& s : mSections)
      if (!fixed.match(s.name.toLower()).hasMatch() && !object.match(s.name.toLower()).hasMatch())
        Refuse(QStringLiteral("line %1: unknown section [%2]").arg(s.line).arg(s.name));
  }

  // Appends the indices to pOut in the order of their numbers, 1 to SupportedObjects. An absent
  // optional list leaves pOut empty. The lambdas passed as pBelongs must not capture anything, or
  // they would not convert to a plain function pointer.
  void ReadObjectList(const QString& pName, bool pRequired, bool (*pBelongs)(uint16_t),
                      QList<uint16_t>& pOut) {
    const Section* s = pRequired ? &Require(pName) : Find(pName);
    if (!s) return;
    const uint64_t count = Number(s->name, QStringLiteral("SupportedObjects"),
                                  s->keys.value(QStringLiteral("supportedobjects")), 0xFFFF);
    if (uint64_t(s->keys.size()) != count + 1)
      Refuse(QStringLiteral("[%1]: SupportedObjects=%2 but %3 entries")
                 .arg(s->name)
                 .arg(count)
                 .arg(s->keys.size() - 1));
    for (uint64_t i = 1; i <= count; ++i) {
      const QString key = QString::number(i);
      if (!s->keys.contains(key)) Refuse(QStringLiteral("[%1]: entry %2 is missing").arg(s->name, key));
      const auto index = uint16_t(Number(s->name, key, s->keys.value(key), 0xFFFF));
      if (index == 0 || !pBelongs(index))
        Refuse(QStringLiteral("[%1]: object %2 does not belong in this list").arg(s->name, Hex4(index)));
      // mListed is shared by all three lists, so an index in both MandatoryObjects and
      // OptionalObjects is refused too, not just a repeat within one list.
      if (mListed.contains(index))
        Refuse(QStringLiteral("[%1]: object %2 listed twice").arg(s->name, Hex4(index)));
      mListed.insert(index);
      pOut << index;
    }
  }

  // An index below 0x1000 fits none of the three ranges. The optional range also covers 0x1000,
  // 0x1001 and 0x1018, so these may stand in either of the first two lists.
  void ReadObjectLists() {
    ReadObjectList(
        QStringLiteral("MandatoryObjects"), true,
        [](uint16_t i) { return i == 0x1000 || i == 0x1001 || i == 0x1018; }, mDoc.mandatory);
    ReadObjectList(
        QStringLiteral("OptionalObjects"), false,
        [](uint16_t i) { return (i >= 0x1000 && i <= 0x1FFF) || i >= 0x6000; }, mDoc.optional);
    ReadObjectList(
        QStringLiteral("ManufacturerObjects"), false, [](uint16_t i) { return i >= 0x2000 && i <= 0x5FFF; },
        mDoc.manufacturer);
  }

  // Reads a VAR or DOMAIN object, or a sub-entry when pSub is set. Only a sub-entry has its
  // ObjectType checked here, as ReadObjects has already done so for a whole object. The caller
  // runs OnlyKeys first.
  EdsReader::Variable ReadVariable(const Section& pSection, bool pSub) {
    EdsReader::Variable v;
    const auto& k = pSection.keys;
    const QString& n = pSection.name;
    // CompactSubObj is in ObjectKeys so that it gets this message rather than the one for an
    // unknown key.
    if (k.contains(QStringLiteral("compactsubobj")))
      Refuse(QStringLiteral("[%1]: compact sub-objects are not supported").arg(n));
    v.name = k.value(QStringLiteral("parametername"));
    if (v.name.isEmpty()) Refuse(QStringLiteral("[%1]: ParameterName is missing").arg(n));
    if (v.name.size() > 241)
      Refuse(QStringLiteral("[%1]: ParameterName is longer than 241 characters").arg(n));
    if (pSub && k.contains(QStringLiteral("objecttype")) &&
        Number(n, QStringLiteral("ObjectType"), k.value(QStringLiteral("objecttype")), 0xFF) != 0x7)
      Refuse(QStringLiteral("[%1]: a sub-entry must be a VAR (ObjectType 0x7)").arg(n));
    const QString type = k.value(QStringLiteral("datatype"));
    if (type.isEmpty()) Refuse(QStringLiteral("[%1]: DataType is missing").arg(n));
    v.dataType = uint16_t(Number(n, QStringLiteral("DataType"), type, 0xFFFF));
    if (!EdsReader::KnownDataType(v.dataType))
      Refuse(QStringLiteral("[%1]: unknown DataType %2").arg(n, type));
    v.accessType = k.value(QStringLiteral("accesstype")).toLower();
    static const QSet<QString> access = {"ro", "wo", "rw", "rwr", "rww", "const"};
    if (!access.contains(v.accessType))
      Refuse(QStringLiteral("[%1]: bad AccessType \"%2\"").arg(n, v.accessType));
    if (k.contains(QStringLiteral("pdomapping")))
      v.pdoMapping = Flag(n, QStringLiteral("PDOMapping"), k.value(QStringLiteral("pdomapping")));
    v.defaultValue = k.value(QStringLiteral("defaultvalue"));
    v.parameterValue = k.value(QStringLiteral("parametervalue"));
    // The two limits are checked but not stored in v; their text remains in Document::sections. An
    // absent key gives an empty value, which CheckValue lets pass as nullopt.
    for (const char* key : {"defaultvalue", "lowlimit", "highlimit", "parametervalue"}) {
      const QString value = k.value(QLatin1String(key));
      const auto number = CheckValue(n, QLatin1String(key), value, v.dataType);
      if (qstrcmp(key, "defaultvalue") == 0) v.number = number;
      if (qstrcmp(key, "parametervalue") == 0) v.parameterNumber = number;
    }
    return v;
  }

  // A value of the data type: a number that fits an integer type, a number for REAL32/64, anything for
  // the string types. A "$NODEID+" before an integer is allowed.
  static std::optional<uint64_t> CheckValue(const QString& pSection, const QString& pKey,
                                            const QString& pValue, uint16_t pType) {
    if (pValue.isEmpty()) return std::nullopt;
    bool isSigned = false;
    const int bits = EdsReader::IntegerBits(pType, &isSigned);
    if (pType == 0x0008 || pType == 0x0011) {
      bool ok = false;
      pValue.toDouble(&ok);
      if (!ok && !ParseUnsigned(pValue))
        Refuse(QStringLiteral("[%1] %2: \"%3\" is no number").arg(pSection, pKey, pValue));
      return std::nullopt;
    }
    // The string types leave here unchecked. The shifts below also need at least one bit, as bits
    // - 1 would otherwise be negative.
    if (bits == 0) return std::nullopt;
    QString t = pValue;
    bool nodeId = false;
    if (t.startsWith(QLatin1String("$NODEID"), Qt::CaseInsensitive)) {
      // 7 is the length of "$NODEID". "$NODEID + 0x180" is cut down to "0x180", which must fit the
      // data type on its own.
      t = t.mid(7).trimmed();
      if (!t.startsWith(QLatin1Char('+')))
        Refuse(QStringLiteral("[%1] %2: \"%3\" must be $NODEID+N").arg(pSection, pKey, pValue));
      t = t.mid(1).trimmed();
      nodeId = true;
    }
    // Before an unsigned type the minus stays in the text, and ParseUnsigned then rejects it.
    const bool negative = isSigned && t.startsWith(QLatin1Char('-'));
    const auto magnitude = ParseUnsigned(negative ? t.mid(1) : t);
    // Shifting a 64-bit value by 64 is undefined, so that width has its own case. A signed type
    // may also be given as its bit pattern: INTEGER8 takes 0xFF, and down to -128 with a minus,
    // since negativeMax is then 128.
    const uint64_t max = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << bits) - 1;
    const uint64_t negativeMax = uint64_t(1) << (bits - 1);
    if (!magnitude || (negative ? *magnitude > negativeMax : *magnitude > max))
      Refuse(QStringLiteral("[%1] %2: \"%3\" is no value of data type 0x%4")
                 .arg(pSection, pKey, pValue)
                 .arg(pType, 4, 16, QLatin1Char('0')));
    // The offset has passed the range check, but the final value depends on a node-ID that is not
    // known here.
    if (nodeId) return std::nullopt;
    // Two's complement cut to the width: for -2 as INTEGER8, ~2 + 1 is 0xFFFFFFFFFFFFFFFE, and the
    // mask 0xFF leaves 0xFE.
    return negative ? (max & (~*magnitude + 1)) : *magnitude;
  }

  void ReadObjects() {
    static const QRegularExpression objectName(QStringLiteral("^([0-9a-f]{4})$"));
    static const QRegularExpression subName(QStringLiteral("^([0-9a-f]{4})sub([0-9a-f]{1,2})$"));
    // Every object section must be listed; every listed object must have its section.
    for (const Section& s : mSections) {
      const QString lower = s.name.toLower();
      if (!objectName.match(lower).hasMatch()) continue;
      const auto index = uint16_t(lower.toUInt(nullptr, 16));
      if (!mListed.contains(index))
        Refuse(QStringLiteral("line %1: object [%2] is in no object list").arg(s.line).arg(s.name));
    }
    // A QSet has no fixed order, but the objects still end up sorted by index because mDoc.objects
    // is a QMap.
    for (uint16_t index : mListed) {
      const Section* s = Find(Hex4(index));
      if (!s) Refuse(QStringLiteral("object %1 is listed but has no section").arg(Hex4(index)));
      OnlyKeys(*s, ObjectKeys());
      EdsReader::Object o;
      o.index = index;
      o.name = s->keys.value(QStringLiteral("parametername"));
      // An object without ObjectType counts as a VAR.
      const QString type = s->keys.value(QStringLiteral("objecttype"), QStringLiteral("0x7"));
      o.objectType = uint8_t(Number(s->name, QStringLiteral("ObjectType"), type, 0xFF));
      if (o.objectType == 0x7 || o.objectType == 0x2) {
        o.var = ReadVariable(*s, false);
        if (s->keys.contains(QStringLiteral("subnumber")))
          Refuse(QStringLiteral("[%1]: a VAR has no SubNumber").arg(s->name));
      } else if (o.objectType == 0x8 || o.objectType == 0x9) {
        // ReadVariable makes this test and the next for a VAR, but it is not called for the RECORD
        // or ARRAY itself, only for its sub-entries.
        if (o.name.isEmpty()) Refuse(QStringLiteral("[%1]: ParameterName is missing").arg(s->name));
        if (s->keys.contains(QStringLiteral("compactsubobj")))
          Refuse(QStringLiteral("[%1]: compact sub-objects are not supported").arg(s->name));
        const uint64_t subNumber =
            Number(s->name, QStringLiteral("SubNumber"), s->keys.value(QStringLiteral("subnumber")), 255);
        if (subNumber == 0) Refuse(QStringLiteral("[%1]: SubNumber must not be 0").arg(s->name));
        // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
        // Gaps are fine: subindices 0, 1 and 3 make three sub-entries.
        for (int sub = 0; sub <= 255; ++sub) {
          const Section* entry = Find(Hex4(index) + QStringLiteral("sub") + QString::number(sub, 16));
          if (entry) {
            OnlyKeys(*entry, ObjectKeys());
            o.subs.insert(uint8_t(sub), ReadVariable(*entry, true));
          }
        }
        // Subindex 0 counts as well, so sub0 to sub4 need SubNumber=5.
        if (uint64_t(o.subs.size()) != subNumber)
          Refuse(QStringLiteral("[%1]: SubNumber=%2 but %3 sub-entries")
                     .arg(s->name)
                     .arg(subNumber)
                     .arg(o.subs.size()));
        if (!o.subs.contains(0)) Refuse(QStringLiteral("[%1]: sub-entry 0 is missing").arg(s->name));
      } else {
        Refuse(QStringLiteral("[%1]: unknown ObjectType %2").arg(s->name, type));
      }
      mDoc.objects.insert(index, o);
    }
    // A sub-entry section must belong to a listed RECORD or ARRAY, and must be named without leading
    // zeros in its subindex, so that no sub-entry is given twice.
    for (const Section& s : mSections) {
      const auto m = subName.match(s.name.toLower());
      if (!m.hasMatch()) continue;
      const auto index = uint16_t(m.captured(1).toUInt(nullptr, 16));
      // Needs mDoc.objects complete, which is why this loop comes after the one that builds the
      // objects.
      const auto it = mDoc.objects.constFind(index);
      if (it == mDoc.objects.constEnd() || (it->objectType != 0x8 && it->objectType != 0x9))
        Refuse(QStringLiteral("line %1: [%2] belongs to no RECORD or ARRAY").arg(s.line).arg(s.name));
      // The lookup above tries "sub1" but not "sub01", so with SubNumber=1, sub0 and an extra
      // sub01 would pass the count. A plain "sub0" has one digit and is accepted.
      if (m.captured(2).size() == 2 && m.captured(2).startsWith(QLatin1Char('0')))
        Refuse(QStringLiteral("line %1: [%2]: subindex with a leading zero").arg(s.line).arg(s.name));
    }
  }

  QList<Section> mSections;
  // Lower-case section name to position in mSections. A position stays right while the list grows,
  // where a pointer might not.
  QMap<QString, int> mIndex;
  QSet<uint16_t> mListed;
  EdsReader::Document mDoc;
};

}  // namespace

// QMap::value gives an empty result for an unknown key, so a missing section, a missing key and a
// key without a value all look the same to the caller.
QString EdsReader::Document::value(const QString& pSection, const QString& pKey) const {
  return sections.value(pSection.toLower()).value(pKey.toLower());
}

// pSigned is written only when the type is found, so the caller has to set it beforehand, as
// CheckValue does.
int EdsReader::IntegerBits(uint16_t pDataType, bool* pSigned) {
  struct T {
    uint16_t type;
    int bits;
    bool isSigned;
  };
  // The single bit of 0x0001 makes CheckValue accept just 0 and 1. A type added here is also known
  // to KnownDataType and gets its range check from the width.
  static constexpr T kTypes[] = {
      {0x0001, 1, false},  {0x0002, 8, true},   {0x0003, 16, true},  {0x0004, 32, true},  {0x0005, 8, false},
      {0x0006, 16, false}, {0x0007, 32, false}, {0x0010, 24, true},  {0x0012, 40, true},  {0x0013, 48, true},
      {0x0014, 56, true},  {0x0015, 64, true},  {0x0016, 24, false}, {0x0018, 40, false}, {0x0019, 48, false},
      {0x001A, 56, false}, {0x001B, 64, false},
  };
  for (const T& t : kTypes)
    if (t.type == pDataType) {
      if (pSigned) *pSigned = t.isSigned;
      return t.bits;
    }
  return 0;
}

bool EdsReader::KnownDataType(uint16_t pDataType) {
  if (IntegerBits(pDataType) > 0) return true;
  switch (pDataType) {
    case 0x0008:  // REAL32
    case 0x0009:  // VISIBLE_STRING
    case 0x000A:  // OCTET_STRING
    case 0x000B:  // UNICODE_STRING
    case 0x000C:  // TIME_OF_DAY
    case 0x000D:  // TIME_DIFFERENCE
    case 0x000F:  // DOMAIN
    case 0x0011:  // REAL64
      return true;
    default:
      return false;
  }
}

// pError is written only on a refusal and keeps its old text on success. Exceptions other than
// tRefused, such as std::bad_alloc, pass through to the caller.
std::optional<EdsReader::Document> EdsReader::Parse(const QByteArray& pText, QString* pError) {
  try {
    return Parser().Run(pText);
  } catch (const tRefused& r) {
    if (pError) *pError = r.text;
    return std::nullopt;
  }
}
