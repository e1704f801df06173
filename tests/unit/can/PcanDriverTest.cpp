/*
 * Checks which library PcanDriver loads for a hardware type, where it looks for it, and how Load
 * and Init report a failure. A test points its driver at a folder with setSearchDirs before Load;
 * loadError turns the exception of a failed Load into its message, so an empty string stands for
 * success. The tests with a broken or incomplete library also turn the system path off, so that an
 * installed library cannot satisfy the load.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "can/PcanDriver.h"
#include "common/eSendaro.h"

namespace {

QString loadError(PcanDriver& driver, uint8_t hwType) {
  try {
    driver.Load(hwType);
  } catch (const eSendaro& e) {
    return e.message();
  }
  return {};
}

TEST(PcanDriverLoader, HardwareTypeSelectsTheLibrary) {
  // These lie around the accepted types 0, 2, 3, 5 and 6, up to the largest a byte can hold.
  for (uint8_t t : {1, 4, 7, 8, 255}) {
    PcanDriver driver;
    EXPECT_EQ(loadError(driver, t), "Unknown HW-Type!") << int(t);
    EXPECT_FALSE(driver.isLoaded());
  }
  EXPECT_EQ(PcanDriver::libraryFileName(0), "libpcan_usb.so");
  for (uint8_t t : {2, 3, 5, 6}) EXPECT_EQ(PcanDriver::libraryFileName(t), "libpcan_dng.so");
}

TEST(PcanDriverLoader, ProgramFolderIsSearchedFirst) {
  PcanDriver driver;
  driver.setSearchDirs({QStringLiteral(SENDARO_BIN_DIR)});
  EXPECT_EQ(loadError(driver, 2), "");
  EXPECT_EQ(driver.loadedPath(), QDir(SENDARO_BIN_DIR).filePath("libpcan_dng.so"));
  EXPECT_TRUE(driver.hasTimedRead());
  // One library per process: a later load keeps the first, whatever the type.
  EXPECT_EQ(loadError(driver, 0), "");
  EXPECT_EQ(driver.loadedPath(), QDir(SENDARO_BIN_DIR).filePath("libpcan_dng.so"));
}

TEST(PcanDriverLoader, MissingOrBrokenLibraryCannotBeLoaded) {
  QTemporaryDir dir;
  QFile junk(dir.filePath("libpcan_usb.so"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a shared object");
  // Closing writes the junk out before the loader opens the file.
  junk.close();
  // One folder holds a file of the right name that is no library, the other was never created;
  // both give the same message.
  for (const QString& folder : {dir.path(), dir.filePath("empty")}) {
    PcanDriver driver;
    driver.setSearchDirs({folder});
    driver.setUseSystemPath(false);
    EXPECT_EQ(loadError(driver, 0), "Can´t load driver dll!");
    EXPECT_FALSE(driver.isLoaded());
  }
}

TEST(PcanDriverLoader, MissingEntryPointIsNamed) {
  PcanDriver driver;
  driver.setSearchDirs({QStringLiteral(SENDARO_TESTLIB_DIR "/noversion")});
  driver.setUseSystemPath(false);
  EXPECT_EQ(loadError(driver, 0), "Procedure address of \"CAN_VersionInfo\" can´t be found!");
  EXPECT_FALSE(driver.isLoaded());
}

TEST(PcanDriverLoader, UnknownChannelFailsInitWithACodeAndAMessage) {
  PcanDriver driver;
  driver.setSearchDirs({QStringLiteral(SENDARO_BIN_DIR)});
  driver.Load(0);
  // Load succeeds whatever the channel; a bad one shows only in Init.
  for (const char* channel :
       {"nosuchkind:can0", "justtext", "sim:1=NOPE", "sim:200=FOREIGN", "socketcan:nosuchif9"}) {
    driver.setChannel(QString::fromLatin1(channel));
    EXPECT_NE(driver.Init(0x011C, 0, 0, 0), 0u) << channel;
    EXPECT_FALSE(driver.lastErrorText().isEmpty()) << channel;
  }
  driver.Close();
}

}  // namespace
