// The firmware pages inside the main window: one program image, one memo, both buttons follow a load.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <mutex>

#include "DevBootloaderPage.h"
#include "GuiFixture.h"
#include "TabBootloaderPage.h"
#include "common/TResourceHandler.h"
#include "ui_DevBootloaderPage.h"
#include "ui_TabBootloaderPage.h"

namespace {

// A small valid firmware file: its first byte is the image's validity mark 0x1D.
QString WriteFirmware(const QTemporaryDir& dir) {
  QByteArray text;
  QByteArray data(64, '\0');
  data[0] = 0x1D;
  for (int i = 1; i < data.size(); ++i) data[i] = char(i * 3);
  for (int off = 0; off < data.size(); off += 16) {
    QByteArray rec;
    rec.append(char(16))
        .append(char(off >> 8))
        .append(char(off & 0xFF))
        .append('\0')
        .append(data.mid(off, 16));
    uint8_t sum = 0;
    for (char c : rec) sum += uint8_t(c);
    rec.append(char(uint8_t(-sum)));
    text += ':' + rec.toHex().toUpper() + "\r\n";
  }
  text += ":00000001FF\r\n";
  const QString path = dir.filePath(QStringLiteral("fw.hex"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

using FirmwarePagesTest = GuiFixture;

TEST_F(FirmwarePagesTest, LoadOnTheTabEnablesBothPagesAndProgramsTheDevice) {
  TMainWindowForm& w = Connected(2);
  TabBootloaderPage& tab = *w.firmwareUpdatePage;
  DevBootloaderPage& dev = *w.TabSheetBootloader;
  EXPECT_FALSE(tab.ui().btnProgrammieren->isEnabled());
  EXPECT_FALSE(dev.ui().ButtonProgrammieren->isEnabled());

  QTemporaryDir dir;
  mPrompter.mFiles << WriteFirmware(dir);
  tab.btnLoadHexFileClick();
  EXPECT_TRUE(w.mProgramm_Memory.loaded());
  EXPECT_TRUE(tab.ui().btnProgrammieren->isEnabled());
  EXPECT_TRUE(dev.ui().ButtonProgrammieren->isEnabled());

  tab.btnProgrammierenClick();
  // While the flow runs, neither page starts another operation.
  EXPECT_FALSE(tab.ui().btnProgrammieren->isEnabled());
  EXPECT_FALSE(tab.ui().btnLoadHexFile->isEnabled());
  WaitForJobs();
  EXPECT_EQ(tab.LastResult(), tFlowResult::Done) << mPrompter.texts().join('\n').toStdString();
  EXPECT_TRUE(dev.ui().MemoResult->toPlainText().contains(ResourceHandler.getResourceString(583).trimmed()));
  EXPECT_TRUE(tab.ui().btnLoadHexFile->isEnabled());
  // Back in its application, the transmitter answers again.
  OnSim([&] { sim::Simulation::instance().node(2)->powerCycle(); });
  uint32_t data = 0, err = 0;
  EXPECT_EQ(InJob([&] { return w.mDMU->R_Object(0x1018, 1, data, err); }), SDO_OK);
}

TEST_F(FirmwarePagesTest, CancelledLoadLeavesProgrammingDisabled) {
  TMainWindowForm& w = Connected(1);
  mPrompter.mFiles << QString();  // the file dialog is cancelled
  w.firmwareUpdatePage->btnLoadHexFileClick();
  EXPECT_FALSE(w.mProgramm_Memory.loaded());
  EXPECT_FALSE(w.firmwareUpdatePage->ui().btnProgrammieren->isEnabled());
}

}  // namespace
