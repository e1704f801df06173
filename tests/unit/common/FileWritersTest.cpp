// Every writer of the program's files under a file-size limit (as a full disk behaves): it says it failed,
// the file that was there stays byte for byte, and nothing is left beside it. Without the limit the same
// writer replaces the file, so each case writes more than the limit allows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "FileSizeLimit.h"
#include "can/BusTrace.h"
#include "canopen/EdsWriter.h"
#include "canopen/ODScanText.h"
#include "canopen/ODScanner.h"
#include "common/TProfileFile.h"
#include "common/tFileAccess.h"
#include "common/tTextFile.h"
#include "eeprom/DiagnosisFile.h"
#include "eeprom/EepromDumpFile.h"

namespace {

// Each case wraps one writer in a common signature: it returns success and puts a message into
// `error`. The test seeds a small file, calls the writer while the limit object lives, checks the
// old bytes and the folder listing, then calls the same writer again after the limit has gone.
// That second call must succeed and pass the limit, which ties the first failure to the limit and
// not to the arguments.
constexpr rlim_t kLimit = 512;

// 100 lines of at least 38 characters make more than 3800 bytes, well past the 512 allowed.
QStringList ManyLines() {
  QStringList lines;
  for (int i = 0; i < 100; ++i) lines << QStringLiteral("line %1 of a file longer than the limit").arg(i);
  return lines;
}

using Writer = std::function<bool(const QString& path, QString* error)>;

}  // namespace

TEST(FileWriters, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  const struct {
    const char* name;
    Writer write;
  } cases[] = {
      {"atomic write", [](const QString& p,
                          QString* e) { return tFileAccess::WriteAtomically(p, QByteArray(4096, 'x'), e); }},
      {"text file",
       [](const QString& p, QString* e) { return tTextFile::WriteCrLfLines(p, ManyLines(), e); }},
      {"EEPROM dump",
       [](const QString& p, QString* e) {
         // The values alone are 256 * 2 = 512 characters, exactly the limit, so this case counts
         // on the writer adding separators or more.
         return EepromDumpFile::Write(p, QStringList(256, QStringLiteral("A5")), e);
       }},
      {"diagnosis file",
       [](const QString& p, QString* e) { return DiagnosisFile::Write(p, ManyLines(), e); }},
      {"OD scan text", [](const QString& p, QString* e) { return ODScanText::Write(p, ManyLines(), e); }},
      {"electronic data sheet", [](const QString& p, QString* e) { return EdsWriter::Write(p, {}, {}, e); }},
      {"settings file",
       [](const QString& p, QString* e) {
         TProfileFile ini(p);
         const bool ok =
             ini.writeString(QStringLiteral("Global"), QStringLiteral("Long"), QString(2000, 'v'));
         *e = ini.errorString();
         return ok;
       }},
      {"bus trace",
       [](const QString& p, QString* e) {
         BusTrace trace;
         // A failed start returns with `e` still empty, which the test rejects, so under the limit
         // the failure has to come out of stop().
         if (!trace.start(p, QStringLiteral("can0"))) return false;
         CanMsg m;
         m.Id = 0x181;
         m.Len = 8;
         for (int i = 0; i < 100; ++i) trace.frame(m, false, std::chrono::system_clock::now());
         const bool ok = trace.stop();
         *e = trace.errorText();
         return ok;
       }},
  };
  const QByteArray old = "[Global]\r\nold=contents\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    {
      // The inner scope closes the file, so its bytes are on disk before the writer runs.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    QString error;
    bool written = true;
    {
      // The limit must end with this block: the second write below needs room for more than 512
      // bytes.
      FileSizeLimit limit(kLimit);
      written = c.write(path, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileContents(path), old);
    // Hidden files are listed too, so a temporary file whose name begins with a dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});

    error.clear();
    EXPECT_TRUE(c.write(path, &error)) << error.toStdString();
    EXPECT_GT(FileContents(path).size(), qsizetype(kLimit));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
  }
}
