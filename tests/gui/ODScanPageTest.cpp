// The development page "OD Scan" inside the main window: a scan with the window taking its turns, no
// second scan inside the first, the stop, closing the window during a scan, and the saved files.
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "../unit/device/TurnPrompter.h"
#include "DevODScanPage.h"
#include "GuiFixture.h"
#include "TTabEntwicklung.h"
#include "device/EdsReader.h"
#include "ui_DevODScanPage.h"

namespace {

class ODScanPageTest : public GuiFixture {
 protected:
  DevODScanPage& ConnectedPage(const QString& pDevice = QStringLiteral("1=TXB")) {
    sim::Simulation::instance().clear();
    mWindow = std::make_unique<TMainWindowForm>(mTurns, QStringLiteral("sim:") + pDevice);
    mWindow->btnCAN_InitClick();
    mWindow->ui.SpinEditNodeID->setValue(1);
    mWindow->btnNodeConnectClick();
    return *mWindow->TabSheetODScan;
  }
  TurnPrompter mTurns;
};

QByteArray ReadAll(const QString& pPath) {
  QFile f(pPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ODScanPageTest, ThePageSitsBetweenSchreiberAndEeprom) {
  TMainWindowForm& w = Open();
  QTabWidget* pc = w.tabEntwicklung->ui.PageControlEntwicklung;
  const int page = pc->indexOf(w.TabSheetODScan);
  ASSERT_GE(page, 0);
  EXPECT_EQ(pc->tabText(page), "OD Scan");
  QStringList captions;
  for (int i = 0; i < pc->count(); ++i) captions << pc->tabText(i);
  EXPECT_LT(captions.indexOf("Schreiber"), page);
  EXPECT_LT(page, captions.indexOf("EEPROM"));
  Ui::DevODScanPage& u = w.TabSheetODScan->ui();
  for (QCheckBox* box :
       {u.cbOD1xxx, u.cbOD2xxx, u.cbOD6xxx, u.cbOD7xxx, u.cbODAxxx, u.cbODBxxx, u.cbODSDOAbortCodes})
    EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(u.cbOD2xxx->text(), "2xxx-5xxx");
  EXPECT_FALSE(u.btnODScanStop->isEnabled());
}

TEST_F(ODScanPageTest, ScanWithoutASecondScanInsideAndSave) {
  DevODScanPage& page = ConnectedPage();
  Ui::DevODScanPage& u = page.ui();
  u.cbOD1xxx->setChecked(true);
  int turns = 0;
  QStringList status;
  mTurns.onTurn = [&] {
    ++turns;
    EXPECT_TRUE(page.Scanning());
    EXPECT_FALSE(u.btnODScanStart->isEnabled());
    EXPECT_FALSE(u.btnSaveODScan->isEnabled());
    EXPECT_TRUE(u.btnODScanStop->isEnabled());
    status << u.PanelODScanStatus->text();
    u.btnODScanStart->click();  // the user presses Start again: nothing happens
    u.btnSaveODScan->click();
  };
  page.btnODScanStartClick();
  mTurns.onTurn = nullptr;
  ASSERT_GE(turns, 1);
  EXPECT_EQ(status.first(), ResourceHandler.getResourceString(1680) + "1000.00");
  EXPECT_TRUE(mTurns.mShown.isEmpty()) << mTurns.texts().join('\n').toStdString();  // no save dialog
  EXPECT_TRUE(u.btnODScanStart->isEnabled());
  EXPECT_TRUE(u.btnSaveODScan->isEnabled());
  EXPECT_FALSE(u.btnODScanStop->isEnabled());
  EXPECT_TRUE(u.PanelODScanStatus->text().isEmpty());

  const QStringList lines = page.ScanLines();
  EXPECT_EQ(u.MemoODScan->toPlainText(), lines.join('\n'));
  ASSERT_GT(lines.size(), 10);
  EXPECT_TRUE(lines.first().startsWith("Scan gestartet am "));
  EXPECT_EQ(lines.count("Index\tSubindex\tHex\tUInt32\tInt32\tVisibleString"), 1);
  EXPECT_TRUE(lines[3].startsWith("1000\t00\t00000194\t"));
  EXPECT_TRUE(lines.last().startsWith("Scan abgeschlossen am "));

  QTemporaryDir dir;
  mTurns.mFiles = {dir.filePath("scan.txt"), dir.filePath("scan.EDS"), dir.filePath("no/folder/scan.txt")};
  page.btnSaveODScanClick();
  EXPECT_EQ(ReadAll(dir.filePath("scan.txt")), (lines.join("\r\n") + "\r\n").toLocal8Bit());
  page.btnSaveODScanClick();
  QString error;
  const auto doc = EdsReader::Parse(ReadAll(dir.filePath("scan.EDS")), &error);
  ASSERT_TRUE(doc) << error.toStdString();
  EXPECT_EQ(doc->value("DeviceInfo", "ProductName"), "TXB0");
  EXPECT_TRUE(mTurns.mShown.isEmpty());
  page.btnSaveODScanClick();
  ASSERT_EQ(mTurns.mShown.size(), 1);
  EXPECT_EQ(mTurns.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_TRUE(mTurns.mShown[0].text.startsWith(
      ResourceHandler.getResourceString(1683).arg(dir.filePath("no/folder/scan.txt"), QString()).left(20)));
}

TEST_F(ODScanPageTest, StopAndClosingTheWindowEndTheScan) {
  DevODScanPage& page = ConnectedPage(QStringLiteral("1=TXB,late=2"));  // a few exchanges per turn
  Ui::DevODScanPage& u = page.ui();
  u.cbOD1xxx->setChecked(true);
  u.cbODBxxx->setChecked(true);
  int turns = 0;
  mTurns.onTurn = [&] {
    if (++turns == 3) u.btnODScanStop->click();
  };
  page.btnODScanStartClick();
  EXPECT_EQ(turns, 3) << page.ScanLines().mid(page.ScanLines().size() - 3).join('\n').toStdString();
  EXPECT_TRUE(page.ScanLines().last().startsWith("Scan abgebrochen am "));
  EXPECT_EQ(u.PanelODScanStatus->text(), ResourceHandler.getResourceString(1686));
  EXPECT_TRUE(u.btnODScanStart->isEnabled());

  // Closing the window stops the scan; the window asks its exit question once the scan has ended.
  turns = 0;
  bool askedDuringScan = false;
  mTurns.onTurn = [&] {
    if (++turns == 2) mWindow->close();
    askedDuringScan = askedDuringScan || !mTurns.mShown.isEmpty();
  };
  page.btnODScanStartClick();
  mTurns.onTurn = nullptr;
  EXPECT_EQ(turns, 2);
  EXPECT_FALSE(askedDuringScan);
  EXPECT_TRUE(page.ScanLines().last().startsWith("Scan abgebrochen am "));
  QTest::qWait(1);
  ASSERT_EQ(mTurns.mShown.size(), 1);
  EXPECT_EQ(mTurns.mShown[0].text, ResourceHandler.getResourceString(129));
}

}  // namespace
