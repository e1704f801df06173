#include "calibration/CalibrationRecordFile.h"

#include <QLocale>
#include <cmath>

#include "common/TProfileFile.h"
#include "common/eSendaro.h"

namespace {

QString SectionName(int pSection) {
  return QString::number(pSection);
}

}  // namespace

tCalibrationRecordFile::tCalibrationRecordFile(const QString& pPath) : mPath(pPath) {}

tCalibrationRecordFile tCalibrationRecordFile::FromData(const QByteArray& pBytes) {
  tCalibrationRecordFile record{QString()};
  record.mMemory = TProfileFile::FromData(pBytes);
  return record;
}

TProfileFile tCalibrationRecordFile::Profile() const {
  return mMemory ? *mMemory : TProfileFile(mPath);
}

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
  return out.trimmed().isEmpty() ? QStringLiteral("_") : out;
}

QString tCalibrationRecordFile::FileName(const QString& pIdentifier, const QString& pManufacturingDate) {
  return SafeNamePart(pIdentifier) + QLatin1Char(' ') + SafeNamePart(pManufacturingDate) +
         QStringLiteral(".ini");
}

QString tCalibrationRecordFile::FloatText(float pValue) {
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(pValue, 'g', QLocale::FloatingPointShortest);
}

bool tCalibrationRecordFile::ParseNumber(const QString& pText, double& pValue) {
  double v = 0.0;
  if (!TProfileFile::parseFloat(pText.trimmed(), v) || !std::isfinite(v)) return false;
  pValue = v;
  return true;
}

int tCalibrationRecordFile::SectionCount() const {
  return int(Profile().sections().size());
}

QString tCalibrationRecordFile::Date(int pSection) const {
  return Profile().readString(SectionName(pSection), QStringLiteral("Date"), QString());
}

int tCalibrationRecordFile::StartRecord(const QString& pDate, tRegisterFamily pFamily, int32_t pZS,
                                        int32_t pFS, float pKA, float pKB, QString& pError) {
  TProfileFile ini = Profile();
  const int section = int(ini.sections().size()) + 1;
  const QString name = SectionName(section);
  bool ok = ini.writeString(name, QStringLiteral("Date"), pDate);
  if (pFamily == tRegisterFamily::Integer) {
    ok = ok && ini.writeString(name, QStringLiteral("OldZS"), QString::number(pZS));
    ok = ok && ini.writeString(name, QStringLiteral("OldFS"), QString::number(pFS));
  } else if (pFamily == tRegisterFamily::Float) {
    ok = ok && ini.writeString(name, QStringLiteral("OldKA"), FloatText(pKA));
    ok = ok && ini.writeString(name, QStringLiteral("OldKB"), FloatText(pKB));
  }
  if (!ok) {
    pError = ini.errorString().isEmpty() ? mPath : ini.errorString();
    return 0;
  }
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
    throw eSendaro(QStringLiteral("Unknown DMU-Type!"));
  }
  if (!ok) pError = ini.errorString().isEmpty() ? mPath : ini.errorString();
  if (ok && mMemory) mMemory = ini;
  return ok;
}

bool tCalibrationRecordFile::OldIntegers(int pSection, int32_t& pZS, int32_t& pFS, QString& pBadKey) const {
  TProfileFile ini = Profile();
  const QString name = SectionName(pSection);
  for (const char* key : {"OldZS", "OldFS"}) {
    int v = 0;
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
    if (!ParseNumber(ini.readString(name, QLatin1String(key), QString()), v) || !std::isfinite(float(v))) {
      pBadKey = QLatin1String(key);
      return false;
    }
    (key[4] == 'A' ? pKA : pKB) = float(v);
  }
  return true;
}
