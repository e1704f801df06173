/*
 * Stores calibration runs as INI sections and reads them back for a restore. Methods that go
 * through Profile get a fresh profile, read from mPath or copied from mMemory, so nothing parsed
 * is carried from one call to the next. StartRecord opens a section with the old registers and
 * returns its number; FinishRecord, NoteWriteBack, OldIntegers and OldFloats take that number to
 * add to the run or fetch its values. A failed write comes back as false or 0 with a text in
 * pError.
 */
#include "calibration/CalibrationRecordFile.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "calibration/WriteSafetyTexts.h"
#include "common/TProfileFile.h"
#include "common/eSendaro.h"

namespace {

QString SectionName(int pSection) {
  return QString::number(pSection);
}

// Notes of a cancel whose write-back failed: the marker and the registers left in the device.
const QString kWriteBack = QStringLiteral("WriteBack");
const QString kFailed = QStringLiteral("failed");

// A value that is not known becomes "?", so the key is still written and shows that the register's
// content is open. Outside the float family the double is cut to a whole number, which loses
// nothing for a 32-bit register value.
QString RegisterText(tRegisterFamily pFamily, std::optional<double> pValue) {
  if (!pValue) return QStringLiteral("?");
  return pFamily == tRegisterFamily::Float ? tCalibrationRecordFile::FloatText(float(*pValue))
                                           : QString::number(qint64(*pValue));
}

}  // namespace

tCalibrationRecordFile::tCalibrationRecordFile(const QString& pPath) : mPath(pPath) {}

tCalibrationRecordFile tCalibrationRecordFile::FromData(const QByteArray& pBytes) {
  tCalibrationRecordFile record{QString()};
  record.mMemory = TProfileFile::FromData(pBytes);
  return record;
}

TProfileFile tCalibrationRecordFile::Profile() const {
  // The caller gets a copy of the memory record, so a method that changes it must store it back
  // into mMemory.
  return mMemory ? *mMemory : TProfileFile(mPath);
}

// Works character by character, then on the leading dots: "../x:1" first becomes ".._x_1" and then
// "___x_1". Different texts can end up as the same name part, for example "a/b" and "a:b".
QString tCalibrationRecordFile::SafeNamePart(const QString& pText) {
  QString out;
  out.reserve(pText.size());
  for (const QChar c : pText) {
    const bool unsafe = c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format ||
                        QStringLiteral("/\\:*?\"<>|").contains(c);
    out += unsafe ? QLatin1Char('_') : c;
  }
  // No name part may start with a dot: ".." or a hidden file would be something else than a record.
  for (qsizetype i = 0; i < out.size() && out.at(i) == QLatin1Char('.'); ++i) out[i] = QLatin1Char('_');
  // Trimming serves only this test: a text of nothing but spaces becomes "_", while spaces around
  // other characters stay in the name.
  return out.trimmed().isEmpty() ? QStringLiteral("_") : out;
}

QString tCalibrationRecordFile::FileName(const QString& pIdentifier, const QString& pManufacturingDate) {
  return SafeNamePart(pIdentifier) + QLatin1Char(' ') + SafeNamePart(pManufacturingDate) +
         QStringLiteral(".ini");
}

QString tCalibrationRecordFile::FloatText(float pValue, const QLocale& pLocale) {
  // The shortest digits of the float itself (QLocale would give those of the double it widens to:
  // 15.994818687438965 for 15.99482), with the locale's decimal separator.
  char buf[32];
  // The 32 characters hold the shortest form of any float. to_chars writes no terminating zero, so
  // the length is taken from the returned end.
  const auto end = std::to_chars(buf, buf + sizeof buf, pValue).ptr;
  QString text = QString::fromLatin1(buf, end - buf);
  return text.replace(QLatin1Char('.'), pLocale.decimalPoint());
}

bool tCalibrationRecordFile::ParseNumber(const QString& pText, double& pValue) {
  double v = 0.0;
  // pValue is left untouched on failure, so a caller's earlier value survives.
  if (!TProfileFile::parseFloat(pText.trimmed(), v) || !std::isfinite(v)) return false;
  pValue = v;
  return true;
}

namespace {

// Whether a section is named by decimal digits only, as a run number, with a value above pBound (however
// many digits it has).
bool NumberAbove(const QString& pName, int pBound) {
  if (pName.isEmpty()) return false;
  for (const QChar c : pName)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  // Leading zeros are skipped, but the last digit stays, so "000" is compared as 0 and
  // "0001000001" as 1000001.
  qsizetype first = 0;
  while (first < pName.size() - 1 && pName[first] == QLatin1Char('0')) ++first;
  const QString digits = pName.mid(first);
  // More than nine digits without leading zeros are above any int bound used here and might
  // overflow toInt; nine digits are at most 999999999, which fits an int.
  return digits.size() > 9 || digits.toInt() > pBound;
}

}  // namespace

QList<int> tCalibrationRecordFile::Runs() const {
  QList<int> runs;
  for (const QString& name : Profile().sections()) {
    bool ok = false;
    const int n = name.toInt(&ok, 10);
    // Only the canonical spelling: "03" or "+3" would not be found again under "3".
    if (ok && n > 0 && n <= kMaxRun && QString::number(n) == name && !runs.contains(n)) runs << n;
  }
  std::sort(runs.begin(), runs.end());
  // Ascending order matters to StartRecord, which takes the last entry as the highest run.
  return runs;
}

QString tCalibrationRecordFile::DamagedText(const QString& pSection) const {
  return ResourceHandler.getResourceString(CalText::RecordDamaged).arg(mPath, pSection).arg(kMaxRun);
}

int tCalibrationRecordFile::SectionCount() const {
  return int(Runs().size());
}

tCalibrationRecordFile::tRun tCalibrationRecordFile::Run(int pSection) const {
  const TProfileFile ini = Profile();
  const QString name = SectionName(pSection);
  tRun run;
  run.number = pSection;
  run.date = ini.readString(name, QStringLiteral("Date"), QString());
  // The run does not record its register family, so the keys of both are tried and the ones with a
  // value are listed.
  for (const char* key : {"NewZS", "NewFS", "NewKA", "NewKB"}) {
    const QString value = ini.readString(name, QLatin1String(key), QString()).trimmed();
    if (!value.isEmpty()) run.newRegisters.append({QLatin1String(key), value});
  }
  run.finished = !run.newRegisters.isEmpty();
  run.writeBackFailed = ini.readString(name, kWriteBack, QString()).trimmed() == kFailed;
  return run;
}

QString tCalibrationRecordFile::Date(int pSection) const {
  return Profile().readString(SectionName(pSection), QStringLiteral("Date"), QString());
}

// Runs leaves out numbers above kMaxRun, so they need this search of their own. Names with leading
// zeros are found here too, and the name is returned as spelled in the file.
QString tCalibrationRecordFile::BeyondBound() const {
  for (const QString& name : Profile().sections())
    if (NumberAbove(name, kMaxRun)) return name;
  return {};
}

int tCalibrationRecordFile::StartRecord(const QString& pDate, tRegisterFamily pFamily, int32_t pZS,
                                        int32_t pFS, float pKA, float pKB, QString& pError) {
  TProfileFile ini = Profile();
  const QString beyond = BeyondBound();
  if (!beyond.isEmpty()) {
    // Numbered on from there, the runs would leave the numbers a restore can reach.
    pError = DamagedText(beyond);
    return 0;
  }
  const QList<int> runs = Runs();
  // Gaps are not filled: after runs 1, 2 and 5 the next one is 6, so the newest run has the
  // highest number.
  int section = runs.isEmpty() ? 1 : runs.last() + 1;
  while (ini.hasSection(SectionName(section))) ++section;  // never into a section that is there
  // Reached when run kMaxRun exists already. Writing section 1000001 would make BeyondBound report
  // the file as damaged from then on.
  if (section > kMaxRun) {
    pError = DamagedText(QString::number(section));
    return 0;
  }
  const QString name = SectionName(section);
  // The first failed write stops the ones after it. In a file, the keys written before it stay,
  // and as their section then exists, the next start takes a higher number.
  bool ok = ini.writeString(name, QStringLiteral("Date"), pDate);
  if (pFamily == tRegisterFamily::Integer) {
    ok = ok && ini.writeString(name, QStringLiteral("OldZS"), QString::number(pZS));
    ok = ok && ini.writeString(name, QStringLiteral("OldFS"), QString::number(pFS));
  } else if (pFamily == tRegisterFamily::Float) {
    ok = ok && ini.writeString(name, QStringLiteral("OldKA"), FloatText(pKA));
    ok = ok && ini.writeString(name, QStringLiteral("OldKB"), FloatText(pKB));
  }
  if (!ok) {
    // The path stands in when the profile gives no reason, so the message is not empty.
    pError = ini.errorString().isEmpty() ? mPath : ini.errorString();
    return 0;
  }
  // The changed copy replaces the memory record only after every write succeeded, so a failed
  // start leaves it as it was.
  if (mMemory) mMemory = ini;
  return section;
}

bool tCalibrationRecordFile::FinishRecord(int pSection, tRegisterFamily pFamily, int32_t pZS, int32_t pFS,
                                          float pKA, float pKB, QString& pError) {
  TProfileFile ini = Profile();
  const QString name = SectionName(pSection);
  bool ok = false;
  if (pFamily == tRegisterFamily::Integer) {
    ok = ini.writeString(name, QStringLiteral("NewZS"), QString::number(pZS)) &&
         ini.writeString(name, QStringLiteral("NewFS"), QString::number(pFS));
  } else if (pFamily == tRegisterFamily::Float) {
    ok = ini.writeString(name, QStringLiteral("NewKA"), FloatText(pKA)) &&
         ini.writeString(name, QStringLiteral("NewKB"), FloatText(pKB));
  } else {
    // Raised before anything is written, so the section stays unchanged.
    throw eSendaro(QStringLiteral("Unknown DMU-Type!"));
  }
  if (!ok) pError = ini.errorString().isEmpty() ? mPath : ini.errorString();
  if (ok && mMemory) mMemory = ini;
  return ok;
}

bool tCalibrationRecordFile::NoteWriteBack(int pSection, bool pFailed, tRegisterFamily pFamily,
                                           std::optional<double> pZero, std::optional<double> pSpan,
                                           QString& pError) {
  TProfileFile ini(mPath);
  const QString name = SectionName(pSection);
  const bool integer = pFamily == tRegisterFamily::Integer;
  // A family other than Integer uses the float keys, matching the format RegisterText chooses.
  const QString zeroKey = integer ? QStringLiteral("DeviceZS") : QStringLiteral("DeviceKA");
  const QString spanKey = integer ? QStringLiteral("DeviceFS") : QStringLiteral("DeviceKB");
  bool ok = false;
  // The marker goes in before the values, so a run stays flagged even if writing a register value
  // then fails. Clearing the note removes the marker first as well.
  if (pFailed)
    ok = ini.writeString(name, kWriteBack, kFailed) &&
         ini.writeString(name, zeroKey, RegisterText(pFamily, pZero)) &&
         ini.writeString(name, spanKey, RegisterText(pFamily, pSpan));
  else
    ok = ini.eraseKey(name, kWriteBack) && ini.eraseKey(name, zeroKey) && ini.eraseKey(name, spanKey);
  if (!ok) pError = ini.errorString().isEmpty() ? mPath : ini.errorString();
  return ok;
}

bool tCalibrationRecordFile::OldIntegers(int pSection, int32_t& pZS, int32_t& pFS, QString& pBadKey) const {
  TProfileFile ini = Profile();
  const QString name = SectionName(pSection);
  for (const char* key : {"OldZS", "OldFS"}) {
    int v = 0;
    // The outputs are filled one by one: when OldFS is bad, pZS has already been set. Callers may
    // use the pair only after true.
    if (!TProfileFile::parseInteger(ini.readString(name, QLatin1String(key), QString()).trimmed(), v)) {
      pBadKey = QLatin1String(key);
      return false;
    }
    (key[3] == 'Z' ? pZS : pFS) = v;
  }
  return true;
}

bool tCalibrationRecordFile::OldFloats(int pSection, float& pKA, float& pKB, QString& pBadKey) const {
  TProfileFile ini = Profile();
  const QString name = SectionName(pSection);
  for (const char* key : {"OldKA", "OldKB"}) {
    double v = 0.0;
    // The second test is on the narrowed value: 1e39 is a finite double but too large for a float,
    // and must not reach a register as infinity.
    if (!ParseNumber(ini.readString(name, QLatin1String(key), QString()), v) || !std::isfinite(float(v))) {
      pBadKey = QLatin1String(key);
      return false;
    }
    (key[4] == 'A' ? pKA : pKB) = float(v);
  }
  return true;
}
