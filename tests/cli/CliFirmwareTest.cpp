// sendaro-cli hex and flash.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliTestSupport.h"
#include "firmware/BootloaderTestSupport.h"

namespace {

// Runs sendaro-cli without the fixed waits of the firmware update.
CliRun RunCliFast(const QStringList& args) {
  // The shorter waits come in through the environment, so the arguments stay exactly those the
  // test passes.
  return RunCli(args, 30000, {}, FastEnvironment());
}

// GoogleTest builds a new fixture object for each test, so each one gets its own directory, and
// the files in it are removed when mDir is destroyed.
class CliFirmware : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with paths in a directory that does not
  // exist.
  void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
  QString file(const QString& name, const QByteArray& text) {
    const QString path = mDir.filePath(name);
    // ASSERT_TRUE works only in functions that return void, so a failed write is recorded here and
    // the path is returned all the same.
    EXPECT_TRUE(WriteTextFile(path, text));
    return path;
  }
  QString firmware() {
    const auto image = TestFirmware();
    return file(QStringLiteral("fw.hex"), HexTextOf(image.data(), uint32_t(image.size())));
  }
  QTemporaryDir mDir;
};

TEST_F(CliFirmware, HexWritesTheProgramImage) {
  const auto image = TestFirmware();
  const QString hex = file(QStringLiteral("small.hex"), HexTextOf(image.data(), 0x400));
  const QString bin = mDir.filePath(QStringLiteral("small.bin"));
  const CliRun r = RunCliFast({"hex", hex, "--bin", bin});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile f(bin);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  // The binary always spans 0x8000 bytes, however short the input. The 0x400 bytes given come
  // first, and the remaining 0x7C00 must be 0xFF.
  ASSERT_EQ(written.size(), 0x8000);
  EXPECT_EQ(written.left(0x400), QByteArray(reinterpret_cast<const char*>(image.data()), 0x400));
  EXPECT_EQ(written.mid(0x400), QByteArray(0x8000 - 0x400, char(0xFF)));

  const CliRun listing = RunCliFast({"hex", hex, "--listing"});
  // The listing has one line for each byte the file supplies, 0x400 or 1024 here, so the 0xFF
  // padding of the binary must not appear in it.
  EXPECT_EQ(listing.out.split('\n', Qt::SkipEmptyParts).size(), 0x400);
  EXPECT_TRUE(listing.out.startsWith("0000 1D\n"));
}

TEST_F(CliFirmware, HexPrintsTheReadersMessage) {
  const QString bad = file(QStringLiteral("bad.hex"), ":00000001FF\r\n:00000001FF\r\n");
  const CliRun r = RunCliFast({"--lang", "de", "hex", bad, "--bin", mDir.filePath(QStringLiteral("no.bin"))});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.trimmed(), "Fehler in Zeile 2: \r\nHinter dem EOF kommen noch Daten!");
  // A rejected input must not leave an output file behind.
  EXPECT_FALSE(QFile::exists(mDir.filePath(QStringLiteral("no.bin"))));
  EXPECT_EQ(RunCliFast({"hex"}).exitCode, 2);
}

TEST_F(CliFirmware, FlashRunsTheFirmwareUpdate) {
  const CliRun r = RunCliFast({"--lang", "de", "--channel", "sim:1=TXB", "--node", "1", "flash", firmware()});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The whole of stdout is compared, which fixes the order too: write the program, verify it, and
  // only then write the EEPROM. Progress goes to stderr, so it cannot disturb this comparison.
  EXPECT_EQ(
      r.out,
      "SetControlByte erfolgreich\nSchreibe Programm Memory!\nProgramm Memory erfolgreich programmiert!\n"
      "SetControlByte erfolgreich\nPrüfe Programm Memory!\nProgramm Memory erfolgreich verifiziert!\n"
      "SetControlByte erfolgreich\nSchreibe EEPROM Memory!\nEEPROM Memory erfolgreich programmiert!\n"
      "Firmware erfolgreich programmiert und geprüft. Bitte das Gerät aus- und wieder einschalten: dann "
      "startet "
      "die neue Firmware, und das Gerät kann wieder verbunden werden.\n");
  EXPECT_TRUE(r.err.contains("write 50%")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("verify 90%")) << r.err.toStdString();
}

TEST_F(CliFirmware, FlashFailures) {
  // The address given as bootcorrupt=0x203 must come back in the verify message as $000203, which
  // shows that the exact byte is reported.
  const CliRun corrupt = RunCliFast(
      {"--lang", "de", "--channel", "sim:1=TXB,bootcorrupt=0x203", "--node", "1", "flash", firmware()});
  EXPECT_EQ(corrupt.exitCode, 1);
  EXPECT_TRUE(corrupt.out.contains("Fehler beim verifizieren des Programm-Memory Adr. $000203\n"));
  EXPECT_FALSE(corrupt.out.contains("EEPROM"));  // the flag stays set
  EXPECT_TRUE(corrupt.err.contains("das Gerät bleibt im Bootloader")) << corrupt.err.toStdString();

  // A silent node never entered its bootloader: the report says the device is unchanged.
  const CliRun silent =
      RunCliFast({"--lang", "en", "--channel", "sim:1=TXB,silent", "--node", "1", "flash", firmware()});
  EXPECT_EQ(silent.exitCode, 1);
  EXPECT_TRUE(silent.err.contains("nothing was programmed, the device is unchanged"))
      << silent.err.toStdString();
  EXPECT_FALSE(silent.err.contains("stays in its bootloader")) << silent.err.toStdString();

  // For a missing file the reader's own message appears on stdout, while the reason for the failed
  // run goes to stderr.
  const CliRun invalid =
      RunCliFast({"--lang", "de", "--channel", "sim:1=TXB", "flash", mDir.filePath("missing.hex")});
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_TRUE(invalid.out.contains(" nicht gefunden!")) << invalid.out.toStdString();
  EXPECT_TRUE(invalid.err.contains("keine gültige HEX-Datei!"));
}

}  // namespace
