/*
 * Wraps one profile file with typed reads, range checks and writes that throw on failure. A value
 * that fails a check is remembered in mBad, from which the caller can build one message for the
 * user after its reads.
 */
#include "TMainSettings.h"

#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "common/tPathes.h"

const QString TMainSettings::kDevice = QStringLiteral("Device_Settings");
const QString TMainSettings::kGlobal = QStringLiteral("Global");
const QString TMainSettings::kPCAN = QStringLiteral("PCAN_Settings");

TMainSettings::TMainSettings() : mIni(Pathes.MainSettingsFile()) {}

bool TMainSettings::ParseInteger(const QString& text, int& value) {
  return TProfileFile::parseInteger(text, value);
}

bool TMainSettings::ParseHex(const QString& text, uint32_t& value) {
  const QString t = text.trimmed();
  // The empty test must come first, as front() needs a character; a text that starts with a sign
  // is refused. "0378" gives 0x378, and value stays untouched on failure.
  if (t.isEmpty() || !t.front().isLetterOrNumber()) return false;
  bool ok = false;
  const uint v = t.toUInt(&ok, 16);
  if (!ok) return false;
  value = v;
  return true;
}

int TMainSettings::ReadInteger(const QString& section, const QString& key, int def) {
  return mIni.readInteger(section, key, def);
}

bool TMainSettings::ReadInteger(const QString& section, const QString& key, int def, int min, int max,
                                int& value) {
  value = mIni.readInteger(section, key, def);
  // The default passes through the same test: with 0..7 and default 3, a stored 9 gives false and
  // 3, while an absent key gives true and 3.
  if (value >= min && value <= max) return true;
  MarkBad(section, key);
  value = def;
  return false;
}

bool TMainSettings::ReadBool(const QString& section, const QString& key, bool def) {
  return mIni.readBool(section, key, def);
}

QString TMainSettings::ReadString(const QString& section, const QString& key, const QString& def) {
  return mIni.readString(section, key, def).left(2047);
}

void TMainSettings::MarkBad(const QString& section, const QString& key) {
  // Only the first bad value is kept. It is read again as text, so the message shows what the file
  // holds and not the default.
  if (mBad.isEmpty())
    mBad = QStringLiteral("[%1] %2=%3").arg(section, key, mIni.readString(section, key).left(200));
}

QString TMainSettings::BadValueMessage(int textId) const {
  const QString text = ResourceHandler.getResourceString(textId);
  return mBad.isEmpty() ? text : text + QLatin1Char('\n') + mBad;
}

void TMainSettings::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TMainSettings::WriteString(const QString& section, const QString& key, const QString& value) {
  if (!mIni.writeString(section, key, value))
    throw eSendaro(ResourceHandler.getResourceString(1000).arg(mIni.path(), mIni.errorString()));
}
