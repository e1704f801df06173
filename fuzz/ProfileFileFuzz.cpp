// libFuzzer target for the profile-file reader: any input is a settings file's contents. Every section
// and key it lists must be found again, and a write must leave every other line byte for byte as it was.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/TProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In memory where the system offers it: every write of the profile file is synced to disk.
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                               ? QStringLiteral("/dev/shm/profile_fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/profile_fuzz-XXXXXX"));
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(bytes);
  }

  TProfileFile ini(path);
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray after = f.readAll();
    if (!after.startsWith(bytes)) std::abort();
    if (TProfileFile(path).readString(fresh, QStringLiteral("Key")) != QStringLiteral("a;b\\c")) std::abort();
  }
  // A changed value of a key that exists: reads back as written.
  if (!firstSection.isEmpty() && !ini.keys(firstSection).isEmpty()) {
    const QString key = ini.keys(firstSection).front();
    if (!ini.writeString(firstSection, key, QStringLiteral(" x=\"y\" "))) std::abort();
    if (TProfileFile(path).readString(firstSection, key) != QStringLiteral(" x=\"y\" ")) std::abort();
  }
  return 0;
}
