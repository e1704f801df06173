// libFuzzer target for the profile-file reader: any input is a settings file's contents, read from memory
// (the file layer only hands the bytes over). Every section and key it lists must be found again, and a
// write must leave every other line byte for byte as it was.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/TProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TProfileFile ini = TProfileFile::FromData(bytes);
  if (ini.data() != bytes) std::abort();
  QString firstSection;
  for (const QString& section : ini.sections()) {
    if (!ini.hasSection(section)) std::abort();
    if (firstSection.isEmpty()) firstSection = section;
    for (const QString& key : ini.keys(section)) {
      if (!ini.hasKey(section, key)) std::abort();
      (void)ini.readInteger(section, key, 0);
      (void)ini.readBool(section, key, false);
      (void)ini.readFloat(section, key, 0);
    }
  }

  // A new key in a new section: the old contents stay in front, unchanged.
  const QString fresh = QStringLiteral("Fuzz_Section_%1").arg(ini.sections().size());
  if (!ini.hasSection(fresh)) {
    if (!ini.writeString(fresh, QStringLiteral("Key"), QStringLiteral("a;b\\c"))) std::abort();
    const QByteArray after = ini.data();
    if (!after.startsWith(bytes)) std::abort();
    if (TProfileFile::FromData(after).readString(fresh, QStringLiteral("Key")) != QStringLiteral("a;b\\c"))
      std::abort();
  }
  // A changed value of a key that exists: reads back as written.
  if (!firstSection.isEmpty() && !ini.keys(firstSection).isEmpty()) {
    const QString key = ini.keys(firstSection).front();
    if (!ini.writeString(firstSection, key, QStringLiteral(" x=\"y\" "))) std::abort();
    if (TProfileFile::FromData(ini.data()).readString(firstSection, key) != QStringLiteral(" x=\"y\" "))
      std::abort();
  }
  return 0;
}
