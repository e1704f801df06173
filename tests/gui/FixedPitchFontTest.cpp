// Text whose columns are padded with blanks (the OD scan listing, the EEPROM report, the Diverses memos,
// the factory calibration's label) is shown in a fixed-pitch font, whatever fonts the machine has and
// whatever the desktop's font names resolve to.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "DevDiversesPage.h"
#include "DevEeprom2Page.h"
#include "DevODScanPage.h"
#include "FixedPitchFont.h"
#include "GuiFixture.h"
#include "dialogs/TFactoryCalibrationForm.h"
#include "ui_DevDiversesPage.h"
#include "ui_DevEeprom2Page.h"
#include "ui_DevODScanPage.h"

namespace {

// Whether a padded column lines up in pFont: narrow and wide characters take the same room.
bool LinesUp(const QFont& pFont) {
  const QFontMetricsF metrics(pFont);
  const qreal narrow = metrics.horizontalAdvance(QStringLiteral("iiii1111"));
  return qFuzzyCompare(narrow, metrics.horizontalAdvance(QStringLiteral("WWWWMMMM"))) &&
         qFuzzyCompare(narrow, metrics.horizontalAdvance(QStringLiteral("    .:  ")));
}

// From any starting font: the desktop's fixed and general fonts, a generic name, a family that does not
// exist. The size is kept.
TEST(FixedPitchFont, IsFixedPitchFromAnyStartingFont) {
  if (!AnyFixedPitchFamily()) GTEST_SKIP() << "no fixed-pitch font installed";
  QFont large(QStringLiteral("Sans Serif"), 15);
  const struct {
    const char* what;
    QFont start;
  } cases[] = {
      {"desktop fixed font", QFontDatabase::systemFont(QFontDatabase::FixedFont)},
      {"desktop general font", QFontDatabase::systemFont(QFontDatabase::GeneralFont)},
      {"sans serif, 15 pt", large},
      {"missing family", QFont(QStringLiteral("No Such Family 4711"), 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QFont font = FixedPitchFont(c.start);
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    EXPECT_TRUE(LinesUp(font)) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pointSizeF(), c.start.pointSizeF());
  }
  EXPECT_TRUE(QFontInfo(FixedPitchFont()).fixedPitch());
}

class FixedPitchPagesTest : public GuiFixture {};

TEST_F(FixedPitchPagesTest, PaddedTextIsShownInAFixedPitchFont) {
  if (!AnyFixedPitchFamily()) GTEST_SKIP() << "no fixed-pitch font installed";
  TMainWindowForm& w = Open();
  QTemporaryDir dir;
  TFactoryCalibrationForm factory(mPrompter, w.jobs(), dir.path());
  const struct {
    const char* what;
    QWidget* widget;
  } cases[] = {
      {"OD scan listing", w.TabSheetODScan->ui().MemoODScan},
      {"EEPROM report", w.TabSheetEEPROM2->ui().MemoEEPROMText},
      {"Diverses data", w.TabSheetDiverses->ui().MemoDivData},
      {"Diverses test", w.TabSheetDiverses->ui().MemoTest},
      {"factory calibration label", factory.ui.MemoLabel},
      {"factory calibration hint", factory.ui.MemoHint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(QFontInfo(c.widget->font()).fixedPitch())
        << QFontInfo(c.widget->font()).family().toStdString();
    EXPECT_TRUE(LinesUp(c.widget->font()));
  }
}

}  // namespace
