#include "TMainSettings.h"

#include "common/eSendaro.h"
#include "common/tPathes.h"

const QString TMainSettings::kDevice = QStringLiteral("Device_Settings");
const QString TMainSettings::kGlobal = QStringLiteral("Global");
const QString TMainSettings::kPCAN = QStringLiteral("PCAN_Settings");

TMainSettings::TMainSettings() : mIni(Pathes.MainSettingsFile(), QSettings::IniFormat) {}

bool TMainSettings::ParseInteger(const QString& text, int& value) {
  QString t = text.trimmed();
  bool ok = false;
  qlonglong v = 0;
  if (t.startsWith(QLatin1Char('$')))
    v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
    v = t.mid(2).toLongLong(&ok, 16);
  else
    v = t.toLongLong(&ok, 10);
  if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool TMainSettings::ParseHex(const QString& text, uint32_t& value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  const uint v = t.toUInt(&ok, 16);
  if (!ok) return false;
  value = v;
  return true;
}

int TMainSettings::ReadInteger(const QString& section, const QString& key, int def) {
  const QVariant v = mIni.value(section + QLatin1Char('/') + key);
  int value = def;
  if (!v.isValid() || !ParseInteger(v.toString(), value)) return def;
  return value;
}

bool TMainSettings::ReadBool(const QString& section, const QString& key, bool def) {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QString TMainSettings::ReadString(const QString& section, const QString& key, const QString& def) {
  const QVariant v = mIni.value(section + QLatin1Char('/') + key);
  if (!v.isValid()) return def;
  return v.toString().left(2047);
}

void TMainSettings::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TMainSettings::WriteString(const QString& section, const QString& key, const QString& value) {
  mIni.setValue(section + QLatin1Char('/') + key, value);
  mIni.sync();
  CheckWritten();
}

bool TMainSettings::Readable() {
  mIni.allKeys();  // makes the file be parsed
  return mIni.status() != QSettings::FormatError;
}

void TMainSettings::CheckWritten() {
  if (mIni.status() == QSettings::AccessError)
    throw eSendaro(QStringLiteral("Kann %1 nicht schreiben").arg(mIni.fileName()));
}
