// The development pages and the firmware update tab are made when first shown: each takes its tab in
// place of its stand-in, with the caption, place and selection the stand-in had, and is the page the
// window's code reaches afterwards.
#include <QTabWidget>

#include "DevBootloaderPage.h"
#include "DevDiversesPage.h"
#include "DevEeprom2Page.h"
#include "DevEepromPage.h"
#include "DevLSSPage.h"
#include "DevODScanPage.h"
#include "DevSchreiberPage.h"
#include "GuiFixture.h"
#include "TDeferredPage.h"
#include "TTabBootloader.h"
#include "TTabEntwicklung.h"
#include "TabBootloaderPage.h"

namespace {

class LazyPagesTest : public GuiFixture {
 protected:
  TMainWindowForm& ExpertWindowShown() {
    WriteIni(QStringLiteral("[Global]\nLanguage=1\nExpert=1\n"));
    TMainWindowForm& w = Connected(1);
    w.show();
    w.ui.PageControl->setCurrentWidget(w.tabEntwicklung);
    return w;
  }
};

// The page a caption's tab holds, reached through the window.
QWidget* Reached(TMainWindowForm& w, const QString& caption) {
  if (caption == QLatin1String("Schreiber")) return w.TabSheetSchreiber;
  if (caption == QLatin1String("Diverses")) return w.TabSheetDiverses;
  if (caption == QLatin1String("OD Scan")) return w.TabSheetODScan;
  if (caption == QLatin1String("EEPROM")) return w.TabSheetEEPROM;
  if (caption == QLatin1String("EEPROM 2")) return w.TabSheetEEPROM2;
  if (caption == QLatin1String("LSS")) return w.TabSheetLSS;
  return w.TabSheetBootloader;
}

TEST_F(LazyPagesTest, ADevelopmentPageShownTakesItsStandInsTabCaptionAndPlace) {
  TMainWindowForm& w = ExpertWindowShown();
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  ASSERT_TRUE(pc->isVisible());
  const int count = pc->count();
  QStringList captions;
  for (int i = 0; i < count; ++i) captions << pc->tabText(i);
  for (const char* name : {"Diverses", "OD Scan", "EEPROM", "EEPROM 2", "LSS", "Bootloader", "Schreiber"}) {
    SCOPED_TRACE(name);
    const int at = captions.indexOf(QLatin1String(name));
    ASSERT_GE(at, 0);
    pc->setCurrentIndex(at);
    ASSERT_TRUE(WaitUntil([&] { return !qobject_cast<TDeferredPage*>(pc->widget(at)); }, 5000));
    EXPECT_EQ(pc->count(), count);
    EXPECT_EQ(pc->currentIndex(), at);
    EXPECT_EQ(pc->tabText(at), QLatin1String(name));
    QWidget* page = Reached(w, QLatin1String(name));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(pc->widget(at) == page || pc->widget(at)->isAncestorOf(page));
    EXPECT_TRUE(page->isVisible());
  }
}

TEST_F(LazyPagesTest, TheFirmwareTabShownMakesBothFirmwarePages) {
  TMainWindowForm& w = ExpertWindowShown();
  EXPECT_FALSE(w.firmwareUpdatePage.Created());
  w.ui.PageControl->setCurrentWidget(w.tabBootloader);
  ASSERT_TRUE(WaitUntil([&] { return w.firmwareUpdatePage.Created(); }, 5000));
  EXPECT_TRUE(w.tabBootloader->isAncestorOf(w.firmwareUpdatePage));
  EXPECT_TRUE(w.TabSheetBootloader.Created());
  // The development page "Bootloader" holds its tab now, not its stand-in.
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  int at = -1;
  for (int i = 0; i < pc->count(); ++i)
    if (pc->tabText(i) == QLatin1String("Bootloader")) at = i;
  ASSERT_GE(at, 0);
  EXPECT_TRUE(pc->widget(at)->isAncestorOf(w.TabSheetBootloader));
}

}  // namespace
