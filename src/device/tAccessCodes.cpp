/*
 * Supplies the access codes, starting from the delivered set and replacing those that the settings
 * file gives in valid form. CodeOfText does the checking and packing for FromSettings.
 */
#include "device/tAccessCodes.h"

#include <QFileInfo>

#include "common/TProfileFile.h"
#include "device/AccessCodes.h"

namespace {

// Four ASCII characters as a code, first character in the lowest byte; false for anything else.
bool CodeOfText(const QString& text, uint32_t& code) {
  if (text.size() != 4) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const char16_t c = text.at(i).unicode();
    // Only printable ASCII passes, space included.
    if (c < 0x20 || c > 0x7E) return false;
    // ABCD becomes 0x44434241.
    v |= uint32_t(c) << (8 * i);
  }
  // Written only on success, so a rejected text leaves the caller's value alone.
  code = v;
  return true;
}

}  // namespace

tAccessCodes tAccessCodes::Delivered() {
  tAccessCodes codes;
  codes.Configuration = AccessCodes::kConfigurationAccessCode;
  codes.Memory = AccessCodes::kMemoryAccessCode;
  codes.Calibration = AccessCodes::kCalibrationAccessCode;
  for (int i = 0; i < 4; ++i) codes.J1939ServiceKey[i] = AccessCodes::kJ1939ServiceKey[i];
  return codes;
}

tAccessCodes tAccessCodes::FromSettings(const QString& iniFile) {
  tAccessCodes codes = Delivered();
  if (iniFile.isEmpty() || !QFileInfo::exists(iniFile)) return codes;
  const TProfileFile ini(iniFile);
  const QString section = QStringLiteral("Access_Codes");
  // The result can be ignored, because a bad entry keeps the delivered code.
  CodeOfText(ini.readString(section, QStringLiteral("ConfigurationAccessCode")), codes.Configuration);
  CodeOfText(ini.readString(section, QStringLiteral("MemoryAccessCode")), codes.Memory);
  CodeOfText(ini.readString(section, QStringLiteral("CalibrationAccessCode")), codes.Calibration);
  uint32_t key = 0;
  // Unpacks from the lowest byte, which restores the order of the characters.
  if (CodeOfText(ini.readString(section, QStringLiteral("J1939ServiceKey")), key))
    for (int i = 0; i < 4; ++i) codes.J1939ServiceKey[i] = char((key >> (8 * i)) & 0xFF);
  return codes;
}
