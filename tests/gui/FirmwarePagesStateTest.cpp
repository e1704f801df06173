// The firmware pages of the main window: their design states, the memo lines of a load and a failed
// flow that is shown on the tab.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <mutex>

#include "DevBootloaderPage.h"
#include "GuiFixture.h"
#include "TabBootloaderPage.h"
#include "ui_DevBootloaderPage.h"
#include "ui_TabBootloaderPage.h"

namespace {

// Intel-HEX text of pData at address 0, 16 bytes a record, with the EOF record.
QByteArray HexText(const QByteArray& pData) {
  // Each pass makes one type 00 data record. The final slice may be shorter than 16 bytes, and the
  // length byte then follows its real size.
  QByteArray text;
  for (int off = 0; off < pData.size(); off += 16) {
    QByteArray rec;
    const QByteArray part = pData.mid(off, 16);
    // Record header: length, address high byte, address low byte, type. The second record of a
    // longer image therefore starts with 10 0010 00.
    rec.append(char(part.size())).append(char(off >> 8)).append(char(off & 0xFF)).append('\0').append(part);
    uint8_t sum = 0;
    for (char c : rec) sum += uint8_t(c);
    // Two's complement of the sum, so that all bytes of a record add up to 0 modulo 256. A first
    // record holding 1D and fifteen zeros sums to 10 + 1D = 2D and gets the checksum D3.
    rec.append(char(uint8_t(-sum)));
    text += ':' + rec.toHex().toUpper() + "\r\n";
  }
  return text + ":00000001FF\r\n";
}

QString WriteFile(const QTemporaryDir& pDir, const QString& pName, const QByteArray& pText) {
  const QString path = pDir.filePath(pName);
  QFile f(path);
  // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value. The text reaches the disk at the latest when f is destroyed on return.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(pText);
  return path;
}

// An empty memo gives a list with one empty string, not an empty list, so line counts are only
// meaningful once something has been written.
QStringList MemoLines(DevBootloaderPage& pDev) {
  return pDev.ui().MemoResult->toPlainText().split(QLatin1Char('\n'));
}

using FirmwarePagesStateTest = GuiFixture;

TEST_F(FirmwarePagesStateTest, DesignCaptionsAndStates) {
  // The window is only constructed here: no adapter is opened and no file is loaded, so the checks
  // see the starting state.
  TMainWindowForm& w = Open();
  Ui::TabBootloaderPage& t = w.firmwareUpdatePage->ui();
  Ui::DevBootloaderPage& d = w.TabSheetBootloader->ui();
  const struct {
    const char* what;
    QString text;
    QString expected;
  } captions[] = {
      {"tab load", t.btnLoadHexFile->text(), ResourceHandler.getResourceString(1033)},
      {"tab label", t.LabelHexFilePfad->text(), "- - - -"},
      {"tab program", t.btnProgrammieren->text(), ResourceHandler.getResourceString(1034)},
      {"dev load", d.ButtonLoadHexFile->text(), ResourceHandler.getResourceString(813)},
      {"dev program", d.ButtonProgrammieren->text(), ResourceHandler.getResourceString(814)},
      {"dev group", d.GroupBoxManualTransmission->title(), ResourceHandler.getResourceString(815)},
      {"address", d.LabeledEditAddress->text(), "000000"},
      {"data", d.LabeledEditData->text(), "FFFFFFFF"},
  };
  for (const auto& c : captions) EXPECT_EQ(c.text, c.expected) << c.what;

  EXPECT_TRUE(t.btnLoadHexFile->isEnabled());
  EXPECT_FALSE(t.btnProgrammieren->isEnabled());
  EXPECT_FALSE(d.ButtonProgrammieren->isEnabled());
  EXPECT_TRUE(d.CheckBoxProgProgrammMemory->isChecked());
  for (QCheckBox* box : {d.CheckBoxProgConfigMemory, d.CheckBoxProgEepromMemory}) {
    EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
    EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
  }
  // Control bits in bit order; the default ticks give the control byte 0x1C.
  const QList<QCheckBox*> bits = {d.CheckBoxWriteUnlock, d.CheckBoxEraseOnly, d.CheckBoxAutoErase,
                                  d.CheckBoxAutoInc, d.CheckBoxAck};
  const QStringList names = {"WRITE_UNLOCK", "ERASE_ONLY", "AUTO_ERASE", "AUTO_INC", "ACK"};
  // Bit i comes from the box at position i, so the order of the list matters. With AUTO_ERASE,
  // AUTO_INC and ACK ticked the sum is 04 + 08 + 10 = 1C.
  uint8_t control = 0;
  for (int i = 0; i < bits.size(); ++i) {
    EXPECT_EQ(bits[i]->text(), names[i]);
    if (bits[i]->isChecked()) control |= uint8_t(1u << i);
  }
  EXPECT_EQ(control, 0x1C);
  QStringList commands;
  for (int i = 0; i < d.ComboBoxCommand->count(); ++i) commands << d.ComboBoxCommand->itemText(i);
  EXPECT_EQ(commands, QStringList({"NOP", "RESET", "RST_CHKSM", "CHK_RUN"}));
  for (QProgressBar* bar : {t.ProgressBarProgrammieren, d.ProgressBar}) {
    // The bars count in device addresses, not percent, which is why the failed flow below can
    // compare a bar's value with the address where it stopped.
    EXPECT_EQ(bar->minimum(), 0x0200);
    EXPECT_EQ(bar->maximum(), 0x7FFF);
  }
}

TEST_F(FirmwarePagesStateTest, LoadWritesTheListingAndAFailedReadAsOneStampedLine) {
  TMainWindowForm& w = Connected(1);
  DevBootloaderPage& dev = *w.TabSheetBootloader;
  QTemporaryDir dir;
  QByteArray data(32, '\0');
  // Marking the first and the last byte makes both ends of the listing recognisable: one memo line
  // per byte, 0000 to 001F.
  data[0] = 0x1D;
  data[31] = char(0xA5);
  const QString good = WriteFile(dir, QStringLiteral("fw.hex"), HexText(data));
  mPrompter.mFiles << good;
  w.firmwareUpdatePage->btnLoadHexFileClick();
  EXPECT_EQ(w.firmwareUpdatePage->ui().LabelHexFilePfad->text(), QFileInfo(good).absoluteFilePath());
  QStringList lines = MemoLines(dev);
  // Fatal on a mismatch, since the code below indexes into the list.
  ASSERT_EQ(lines.size(), 32);
  EXPECT_EQ(lines.first(), "0000 1D");
  EXPECT_EQ(lines.last(), "001F A5");

  // A checksum fault in line 2: the reader's message spans two memo lines, with no stray CR.
  QByteArray broken = HexText(data);
  // Skips the first line end (2) and then the colon, length, address and type of the second record
  // (1 + 2 + 4 + 2 = 9). This flips the first data digit from 0 to 1 while length and address stay
  // valid, so only the checksum no longer matches.
  broken[broken.indexOf("\r\n") + 2 + 9] = broken[broken.indexOf("\r\n") + 2 + 9] == '0' ? '1' : '0';
  mPrompter.mFiles << WriteFile(dir, QStringLiteral("broken.hex"), broken);
  // The second load goes through the other page's button, yet its message lands in the same memo,
  // behind the listing: 32 + 2 = 34 lines.
  dev.ui().ButtonLoadHexFile->click();
  lines = MemoLines(dev);
  ASSERT_EQ(lines.size(), 34);
  EXPECT_TRUE(lines[32].endsWith(QLatin1Char(' ') + ResourceHandler.getResourceString(568).arg(2)))
      << lines[32].toStdString();
  EXPECT_FALSE(lines[32].startsWith(u' '));  // the time stamp comes first
  EXPECT_EQ(lines[33], ResourceHandler.getResourceString(561));
  EXPECT_FALSE(dev.ui().MemoResult->toPlainText().contains(u'\r'));
  // The image loaded before stays, and with it both buttons.
  EXPECT_TRUE(w.firmwareUpdatePage->ui().btnProgrammieren->isEnabled());
  EXPECT_TRUE(dev.ui().ButtonProgrammieren->isEnabled());
  EXPECT_EQ(w.firmwareUpdatePage->ui().LabelHexFilePfad->text(), QFileInfo(good).absoluteFilePath());
}

TEST_F(FirmwarePagesStateTest, AFailedFlowIsShownOnTheTabAndBothButtonsComeBack) {
  TMainWindowForm& w = Connected(1);
  TabBootloaderPage& tab = *w.firmwareUpdatePage;
  QTemporaryDir dir;
  QByteArray data(64, '\x42');
  data[0] = 0x1D;
  mPrompter.mFiles << WriteFile(dir, QStringLiteral("fw.hex"), HexText(data));
  tab.btnLoadHexFileClick();
  ASSERT_TRUE(tab.ui().btnProgrammieren->isEnabled());

  // From address 0x0400 on the simulated bootloader stops answering, so the flow begins normally
  // and fails partway.
  OnSim([&] { sim::Simulation::instance().node(1)->bootloader().faults().silentFrom = 0x0400; });
  // Drops earlier messages, so the comparison below proves that the failure raises exactly one.
  mPrompter.mShown.clear();
  tab.btnProgrammierenClick();
  WaitForJobs();
  EXPECT_EQ(tab.LastResult(), tFlowResult::ProgrammingFailed);
  EXPECT_EQ(mPrompter.texts(), QStringList(tFirmwareUpdate::FailedText().trimmed()));
  EXPECT_TRUE(w.TabSheetBootloader->ui().MemoResult->toPlainText().contains(
      ResourceHandler.getResourceString(579) + "$000400"));
  EXPECT_TRUE(tab.ui().btnLoadHexFile->isEnabled());
  EXPECT_TRUE(tab.ui().btnProgrammieren->isEnabled());  // the flow can be repeated
  // Both pages' bars stay at the failing address instead of being reset.
  EXPECT_EQ(tab.ui().ProgressBarProgrammieren->value(), 0x0400);
  EXPECT_EQ(w.TabSheetBootloader->ui().ProgressBar->value(), 0x0400);
}

TEST_F(FirmwarePagesStateTest, ClosingTheWindowDuringAnUpdateCancelsItAndLeavesTheDeviceInItsBootloader) {
  TMainWindowForm& w = Connected(1);
  // Must be shown, because the checks below read the window's visibility to tell a refused close
  // from an accepted one.
  w.show();
  TabBootloaderPage& tab = *w.firmwareUpdatePage;
  DevBootloaderPage& dev = *w.TabSheetBootloader;
  QTemporaryDir dir;
  QByteArray data(64, '\x42');
  data[0] = 0x1D;
  mPrompter.mFiles << WriteFile(dir, QStringLiteral("fw.hex"), HexText(data));
  tab.btnLoadHexFileClick();
  // The first read-back of the verification makes the device pause for long.
  OnSim([&] {
    sim::Simulation::instance().node(1)->bootloader().faults().pauseAt = 0x0200;
    sim::Simulation::instance().node(1)->bootloader().faults().pauseMs = 3000;
  });
  mPrompter.mShown.clear();
  tab.btnProgrammierenClick();
  // Closing before this memo text appears would test a different phase of the update. The long
  // pause keeps the job active while both closes are tried.
  ASSERT_TRUE(WaitUntil(
      [&] { return dev.ui().MemoResult->toPlainText().contains(ResourceHandler.getResourceString(581)); }));
  EXPECT_TRUE(tab.Programming());
  // The question says where stopping leaves the transmitter; "No" lets the update go on.
  const QString question = ResourceHandler.getResourceString(2934)
                               .arg(w.ui.SpinEditNodeID->value())
                               .arg(tab.ui().LabelHexFilePfad->text());
  // Answers are used in order: the first close gets No, the second Yes.
  mPrompter.mAnswers = {IPrompter::No, IPrompter::Yes};
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(tab.Programming()) << "\"No\" stopped the update";
  EXPECT_TRUE(w.jobs().active());
  w.close();  // "Yes": the update is cancelled, the window closes after it
  EXPECT_TRUE(w.isVisible()) << "the window closed while the update ran";
  // The limit of 2000 ms is shorter than the device's 3000 ms pause, so a cancel that first sat
  // out a whole pause would not pass.
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }, 2000)) << "the update was not cancelled";
  EXPECT_FALSE(w.jobs().active());
  EXPECT_FALSE(tab.Programming());
  // A cancel ends with the same result as a failure; only the missing error box tells them apart.
  EXPECT_EQ(tab.LastResult(), tFlowResult::ProgrammingFailed);
  const QString memo = dev.ui().MemoResult->toPlainText();
  EXPECT_FALSE(memo.contains(ResourceHandler.getResourceString(583)));
  // One such line is allowed, because the cancel arrives while the first read-back is under way.
  EXPECT_LE(memo.count(ResourceHandler.getResourceString(578)), 1)
      << "the verification went on after the cancel";
  EXPECT_TRUE(memo.contains(tFirmwareUpdate::FailedText()));
  // Only the exit questions: a cancelled update shows no error box.
  EXPECT_EQ(mPrompter.texts(), QStringList({question, question}));
  // The image was not verified: the flag stays set, the device starts its bootloader again.
  OnSim([](sim::Simulation& s) {
    EXPECT_TRUE(s.node(1)->bootloader().running());
    // After a completed update the recovery test finds 0x00 here instead.
    EXPECT_EQ(s.node(1)->bootloader().flag(), 0xFF);
  });
}

}  // namespace
