// The installed layout: libraries and data are looked for beside the program first, then in the
// installed folders relative to it, and only files count.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/tInstallLayout.h"

namespace {

// Creates an empty file together with its parent folders, which QFile::open would not make. A
// failed ASSERT leaves just this helper; the calling test is marked as failed but runs on.
void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(tInstallLayoutTest, FoldersStartBesideTheProgramAndStayInsideItsTree) {
  QTemporaryDir tree;
  const QString bin = QDir(tree.path()).filePath(QStringLiteral("bin"));
  // Library and data folders follow the same pattern, so one loop checks both. The bin folder is
  // never created: the lists come from the path alone.
  for (const QStringList& folders :
       {tInstallLayout::LibraryFolders(bin), tInstallLayout::DataFolders(QStringLiteral("Doku"), bin)}) {
    // Must stop the test on a wrong count, since both entries are indexed below.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders[0].startsWith(bin));
    EXPECT_TRUE(folders[1].startsWith(tree.path() + QLatin1Char('/'))) << folders[1].toStdString();
    // A path such as bin/../x would still begin with the tree's path, so the check above does not
    // show that the folder is already resolved.
    EXPECT_FALSE(folders[1].contains(QLatin1String(".."))) << folders[1].toStdString();
    EXPECT_FALSE(folders[1].startsWith(bin)) << folders[1].toStdString();
  }
  EXPECT_TRUE(
      tInstallLayout::DataFolders(QStringLiteral("Doku"), bin)[0].endsWith(QLatin1String("/bin/Doku")));
  // Without a program folder there is nothing to search relative to, and the list stays empty.
  EXPECT_TRUE(tInstallLayout::LibraryFolders({}).isEmpty());
}

TEST(tInstallLayoutTest, FindFileTakesTheFirstFolderHoldingAFile) {
  QTemporaryDir tree;
  const QString bin = QDir(tree.path()).filePath(QStringLiteral("bin"));
  const QStringList folders = tInstallLayout::DataFolders(QStringLiteral("Doku"), bin);
  const QString name = QStringLiteral("SendoCANopen_GB.pdf");
  // Neither folder exists yet; a search without a hit gives an empty path.
  EXPECT_TRUE(tInstallLayout::FindFile(folders, name).isEmpty());
  QDir().mkpath(QDir(folders[0]).filePath(name));  // a folder of that name is no manual
  touch(QDir(folders[1]).filePath(name));
  EXPECT_EQ(tInstallLayout::FindFile(folders, name), QDir(folders[1]).filePath(name));
  // The folder has to go first, because a file of the same name cannot be created while it exists.
  // Afterwards both places hold the file and the one beside the program wins.
  QDir(folders[0]).rmdir(name);
  touch(QDir(folders[0]).filePath(name));
  EXPECT_EQ(tInstallLayout::FindFile(folders, name), QDir(folders[0]).filePath(name));
}

TEST(tInstallLayoutTest, ProgramFolderIsTheRunningProgramsFolderUnlessOverridden) {
  EXPECT_EQ(tInstallLayout::ProgramFolder(), QStringLiteral(SENDARO_BIN_DIR));
  tInstallLayout::OverrideProgramFolder(QStringLiteral("/opt/x/bin"));
  EXPECT_EQ(tInstallLayout::ProgramFolder(), QStringLiteral("/opt/x/bin"));
  // An empty path ends the override. It outlives the call that set it, so without this step later
  // tests in the same process would still see /opt/x/bin.
  tInstallLayout::OverrideProgramFolder({});
  EXPECT_EQ(tInstallLayout::ProgramFolder(), QStringLiteral(SENDARO_BIN_DIR));
}
