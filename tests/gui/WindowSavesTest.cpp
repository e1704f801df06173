// The window's saves when the disk will not take the file (a file-size limit stands in for a full disk):
// an error box, and the file that was there stays byte for byte.
#include <sys/resource.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "DevEepromPage.h"
#include "DevSchreiberPage.h"
#include "FileSizeLimit.h"
#include "GuiFixture.h"
#include "SchreiberTableModel.h"
#include "ui_DevSchreiberPage.h"

namespace {

using WindowSavesTest = GuiFixture;

TEST_F(WindowSavesTest, ASaveTheDiskDoesNotTakeShowsAnErrorAndKeepsTheOldFile) {
  TMainWindowForm& w = Connected(1);
  const struct {
    const char* what;
    std::function<void()> save;
  } cases[] = {
      {"EEPROM backup",
       [&w] {
         w.TabSheetEEPROM->btnFillFFClick();
         w.TabSheetEEPROM->btnSaveValuesClick();
       }},
      {"diagnosis file", [&w] { w.ui.MainMenuHilfeDiagnose->trigger(); }},
      {"recorder table",
       [&w] {
         const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
         for (int i = 0; i < 50; ++i) w.TabSheetSchreiber->Table().AddValue(start.addSecs(i), 1.0, 3);
         w.TabSheetSchreiber->ToolButtonSaveSchreiberClick();
       }},
  };
  const QByteArray old = "the file of an earlier save\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    mPrompter.mShown.clear();
    mPrompter.mFiles << path;
    {
      FileSizeLimit limit(512);
      c.save();
      WaitForJobs();
    }
    ASSERT_FALSE(mPrompter.mShown.isEmpty());
    EXPECT_EQ(mPrompter.mShown.last().kind, IPrompter::Kind::Error)
        << mPrompter.mShown.last().text.toStdString();
    EXPECT_EQ(FileContents(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.txt"});

    // Without the limit the same save replaces the file.
    mPrompter.mShown.clear();
    mPrompter.mFiles << path;
    c.save();
    WaitForJobs();
    EXPECT_GT(FileContents(path).size(), 512);
  }
}

}  // namespace
