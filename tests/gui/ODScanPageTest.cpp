// The development page "OD Scan" inside the main window: the scan as a job with no second scan inside
// the first, its status label, the stop, closing the window during a scan, and the saved files.
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "DevODScanPage.h"
#include "GuiFixture.h"
#include "TTabEntwicklung.h"
#include "canopen/EdsReader.h"
#include "common/tTabColumns.h"
#include "ui_DevODScanPage.h"

namespace {

class ODScanPageTest : public GuiFixture {
 protected:
  DevODScanPage& ConnectedPage(const QString& pDevice = QStringLiteral("1=TXB")) {
    OpenBus(QStringLiteral("sim:") + pDevice);
    mWindow->ui.SpinEditNodeID->setValue(1);
    mWindow->btnNodeConnectClick();
    WaitForJobs();
    return *mWindow->TabSheetODScan;
  }
  // Starts a scan of 1xxx and Bxxx on a node that answers late, and lets it run for a few entries.
  void StartSlowScan(DevODScanPage& pPage) {
    pPage.ui().cbOD1xxx->setChecked(true);
    pPage.ui().cbODBxxx->setChecked(true);
    pPage.btnODScanStartClick();
    ASSERT_TRUE(WaitUntil([&] { return pPage.ScanLines().size() > 6; }, 10000));
    ASSERT_TRUE(pPage.Scanning());
  }
};

// Counts the layout requests a widget gets.
class LayoutRequests : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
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
  page.btnODScanStartClick();
  EXPECT_TRUE(page.Scanning());
  EXPECT_FALSE(u.btnODScanStart->isEnabled());
  EXPECT_FALSE(u.btnSaveODScan->isEnabled());
  EXPECT_TRUE(u.btnODScanStop->isEnabled());
  page.btnODScanStartClick();  // the user presses Start again: nothing happens
  page.btnSaveODScanClick();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();  // no save dialog
  EXPECT_EQ(mWindow->jobs().busy(), true);
  WaitForJobs();
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
  EXPECT_TRUE(u.btnODScanStart->isEnabled());
  EXPECT_TRUE(u.btnSaveODScan->isEnabled());
  EXPECT_FALSE(u.btnODScanStop->isEnabled());
  EXPECT_TRUE(u.PanelODScanStatus->text().isEmpty());

  const QStringList lines = page.ScanLines();
  // The memo shows the lines with their columns padded (as they grew during the scan); Save keeps the tabs.
  EXPECT_EQ(u.MemoODScan->toPlainText(), tTabColumns::Align(page.ScreenLines()).join('\n'));
  EXPECT_FALSE(u.MemoODScan->toPlainText().contains('\t'));
  // ... in a fixed-pitch font, so that the padded columns line up.
  if (AnyFixedPitchFamily()) {
    EXPECT_TRUE(QFontInfo(u.MemoODScan->font()).fixedPitch());
  }
  ASSERT_GT(lines.size(), 10);
  EXPECT_TRUE(lines.first().startsWith("Scan gestartet am "));
  EXPECT_EQ(lines.count("Index\tSubindex\tHex\tUInt32\tInt32\tVisibleString"), 1);
  // On screen every column has its title, the floats too, and the first and last lines are in the window's
  // language; the other lines are the saved ones.
  const QStringList shown = page.ScreenLines();
  ASSERT_EQ(shown.size(), lines.size());
  EXPECT_TRUE(shown.first().startsWith(ResourceHandler.getResourceString(865).arg(QString())));
  EXPECT_TRUE(shown.last().startsWith(ResourceHandler.getResourceString(866).arg(QString())));
  for (int i = 1; i + 1 < lines.size(); ++i) {
    if (shown[i] != lines[i]) {
      EXPECT_EQ(shown[i], "Index\tSubindex\tHex\tUInt32\tInt32\tReal32\tVisibleString");
    }
  }
  EXPECT_EQ(shown.count("Index\tSubindex\tHex\tUInt32\tInt32\tReal32\tVisibleString"), 1);
  EXPECT_TRUE(lines[3].startsWith("1000\t00\t00000194\t"));
  EXPECT_TRUE(lines.last().startsWith("Scan abgeschlossen am "));

  QTemporaryDir dir;
  mPrompter.mFiles = {dir.filePath("scan.txt"), dir.filePath("scan.EDS"), dir.filePath("no/folder/scan.txt")};
  page.btnSaveODScanClick();
  EXPECT_EQ(ReadAll(dir.filePath("scan.txt")), (lines.join("\r\n") + "\r\n").toLocal8Bit());
  EXPECT_EQ(u.LabelODScanSaved->text(), QStringLiteral("OD scan saved to %1 (%2 lines)")
                                            .arg(QDir::toNativeSeparators(dir.filePath("scan.txt")))
                                            .arg(lines.size()));
  page.btnSaveODScanClick();
  QString error;
  const auto doc = EdsReader::Parse(ReadAll(dir.filePath("scan.EDS")), &error);
  ASSERT_TRUE(doc) << error.toStdString();
  EXPECT_EQ(doc->value("DeviceInfo", "ProductName"), "TXB0");
  EXPECT_TRUE(
      u.LabelODScanSaved->text().startsWith(QStringLiteral("Electronic data sheet saved to %1 (")
                                                .arg(QDir::toNativeSeparators(dir.filePath("scan.EDS")))))
      << u.LabelODScanSaved->text().toStdString();
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  // A failed save says why in a box, and no line claims a save.
  page.btnSaveODScanClick();
  EXPECT_TRUE(u.LabelODScanSaved->text().isEmpty());
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_TRUE(mPrompter.mShown[0].text.startsWith(
      ResourceHandler.getResourceString(1683).arg(dir.filePath("no/folder/scan.txt"), QString()).left(20)));
}

TEST_F(ODScanPageTest, StopEndsTheScanAndTheStatusDoesNotLayOutThePage) {
  DevODScanPage& page = ConnectedPage(QStringLiteral("1=TXB,late=2"));  // a few exchanges per interval
  Ui::DevODScanPage& u = page.ui();
  LayoutRequests requests;
  u.PanelODScanStatus->parentWidget()->installEventFilter(&requests);
  StartSlowScan(page);
  EXPECT_TRUE(u.PanelODScanStatus->text().startsWith(ResourceHandler.getResourceString(1680) + "1"))
      << u.PanelODScanStatus->text().toStdString();
  EXPECT_FALSE(u.btnODScanStart->isEnabled());
  EXPECT_FALSE(u.btnSaveODScan->isEnabled());
  // Status updates while the scan runs ask for no new layout of the page.
  QCoreApplication::processEvents();
  u.PanelODScanStatus->parentWidget()->layout()->activate();  // as on a shown page
  requests.count = 0;
  for (const QString& text : {QStringLiteral("x"), ResourceHandler.getResourceString(1680) + "1FFF.00",
                              ResourceHandler.getResourceString(1686)}) {
    u.PanelODScanStatus->setText(text);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(requests.count, 0);

  u.btnODScanStop->click();
  WaitForJobs();
  const QStringList lines = page.ScanLines();
  EXPECT_TRUE(lines.last().startsWith("Scan abgebrochen am "))
      << lines.mid(lines.size() - 3).join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("\nB")) << "the scan went on after the stop";
  EXPECT_EQ(u.MemoODScan->toPlainText(), tTabColumns::Align(page.ScreenLines()).join('\n'));
  EXPECT_EQ(u.PanelODScanStatus->text(), ResourceHandler.getResourceString(1686));
  EXPECT_TRUE(u.btnODScanStart->isEnabled());
  EXPECT_TRUE(u.btnSaveODScan->isEnabled());
  EXPECT_TRUE(mPrompter.mShown.isEmpty()) << mPrompter.texts().join('\n').toStdString();
}

TEST_F(ODScanPageTest, ClosingTheWindowDuringAScanCancelsItAndClosesAfterIt) {
  DevODScanPage& page = ConnectedPage(QStringLiteral("1=TXB,late=2"));
  mWindow->show();
  StartSlowScan(page);
  mWindow->close();  // the prompter answers Yes to the exit question
  EXPECT_TRUE(mWindow->isVisible()) << "the window closed before the scan had ended";
  ASSERT_TRUE(WaitUntil([&] { return !mWindow->isVisible(); }, 10000));
  EXPECT_FALSE(mWindow->jobs().active());
  EXPECT_FALSE(page.Scanning());
  const QStringList lines = page.ScanLines();
  EXPECT_TRUE(lines.last().startsWith("Scan abgebrochen am ")) << lines.last().toStdString();
  EXPECT_FALSE(lines.join('\n').contains("\nB")) << "the scan went on after the close";
  // The exit question only: a cancelled scan shows no error.
  EXPECT_EQ(mPrompter.texts(), QStringList(ResourceHandler.getResourceString(129)));
}

}  // namespace
