// Help > manual: the PDF of the window's language, found beside the program (build tree) or in the data
// folder of an installed tree, never in the current folder; a missing manual says so and where it was
// looked for.
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

#include "GuiFixture.h"
#include "common/tInstallLayout.h"

namespace {

struct ManualCase {
  const char* name;
  int language;
  int place;  // index into DataFolders("Doku"); -1: no manual anywhere but in the current folder
  const char* file;
};

const ManualCase kCases[] = {
    {"build tree, English", 1, 0, "SendoCANopen_GB.pdf"},
    {"installed tree, German", 0, 1, "SendoCANopen_D.pdf"},
    {"only in the current folder", 1, -1, "SendoCANopen_GB.pdf"},
};

void touch(const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  QFile f(QDir(folder).filePath(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF-1.4\n");
}

class ManualMenuTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    mCurrent = QDir::currentPath();
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    tInstallLayout::OverrideProgramFolder({});
    QDir::setCurrent(mCurrent);
    GuiFixture::TearDown();
  }
  QString mCurrent;
};

}  // namespace

TEST_F(ManualMenuTest, OpensTheManualOfTheLanguageFromTheProgramsTree) {
  for (const ManualCase& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir tree;
    const QString bin = QDir(tree.path()).filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    tInstallLayout::OverrideProgramFolder(bin);
    const QStringList folders = tInstallLayout::DataFolders(QStringLiteral("Doku"));
    ASSERT_EQ(folders.size(), 2);
    // The other language's manual lies beside it everywhere: the window must pick its own.
    for (const QString& f : folders)
      touch(f, QString::fromLatin1(c.language == 0 ? "SendoCANopen_GB.pdf" : "SendoCANopen_D.pdf"));
    const QString work = QDir(tree.path()).filePath(QStringLiteral("work"));
    touch(QDir(work).filePath(QStringLiteral("Doku")), QString::fromLatin1(c.file));
    QDir::setCurrent(work);
    if (c.place >= 0) touch(folders[c.place], QString::fromLatin1(c.file));

    auto& w = Open();
    ResourceHandler.mLanguageId = c.language;
    mPrompter.mShown.clear();
    // Files the window hands to the desktop land in this browser instead of a viewer.
    QTextBrowser catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "setSource");
    w.ui.MainMenuHilfeDoku->trigger();

    if (c.place >= 0) {
      EXPECT_EQ(catcher.source().toLocalFile(), QDir(folders[c.place]).filePath(QString::fromLatin1(c.file)));
      EXPECT_TRUE(mPrompter.mShown.isEmpty());
    } else {
      EXPECT_TRUE(catcher.source().isEmpty());
      ASSERT_EQ(mPrompter.mShown.size(), 1);
      EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
      const QString text = mPrompter.mShown[0].text;
      EXPECT_TRUE(text.contains(QString::fromLatin1(c.file))) << text.toStdString();
      for (const QString& f : folders) EXPECT_TRUE(text.contains(f)) << text.toStdString();
    }
  }
}
