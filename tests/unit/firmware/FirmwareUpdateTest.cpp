// The firmware update tab: loading a file, the validity test and the whole flow against a simulated
// transmitter, with each fault of the bootloader.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BootloaderTestSupport.h"
#include "SimBusFixture.h"
#include "common/ScriptedPrompter.h"
#include "common/TResourceHandler.h"
#include "device/tCANopenDMU.h"
#include "firmware/FirmwareUpdate.h"

namespace {

class FirmwareUpdate : public SimBusFixture {
 protected:
  void SetUp() override {
    ResourceHandler.mLanguageId = 0;  // the memo lines below are the sequence's German wording
    openBus(QStringLiteral("1=TXB"));
    mDMU.mNodeID = 1;
    mDMU.mTimeout = 30;
    ASSERT_TRUE(mDir.isValid());
  }
  void TearDown() override {
    ResourceHandler.mLanguageId = 1;
    OnSim([](sim::Simulation& s) { s.bus().refuseWrites(0); });
    SimBusFixture::TearDown();
  }
  sim::SimBootloader& device() { return node(1)->bootloader(); }
  // The bootloader's state, looked at while the bus thread stands still.
  bool running() {
    return OnSim([this] { return device().running(); });
  }
  uint8_t flag() {
    return OnSim([this] { return device().flag(); });
  }
  void powerCycle() {
    OnSim([this] { node(1)->powerCycle(); });
  }
  // Writes a HEX file and queues it as the answer of the next file dialog.
  QString offerFile(const QString& name, const QByteArray& text) {
    const QString path = mDir.filePath(name);
    EXPECT_TRUE(WriteTextFile(path, text));
    mPrompter.mFiles << path;
    return path;
  }
  QString offerFirmware(uint8_t firstByte = 0x1D) {
    const auto image = TestFirmware(firstByte);
    return offerFile(QStringLiteral("fw%1.hex").arg(firstByte),
                     HexTextOf(image.data(), uint32_t(image.size())));
  }
  bool applicationAnswers() {
    uint32_t data = 0, canErr = 0;
    return mDMU.R_Object(0x1018, 1, data, canErr) == SDO_OK;
  }
  tBootloaderOutput output() {
    tBootloaderOutput out;
    out.memoLine = [this](const QString& t) { mLines << t; };
    out.listing = [this](const QStringList& l) { mListing = l; };
    out.progress = [this](int, int, int pos) {
      if (mPositions.empty() || mPositions.back() != pos) mPositions.push_back(pos);
    };
    return out;
  }

  QTemporaryDir mDir;
  tCANopenDMU mDMU;
  tProgramMemory mMemory;
  ScriptedPrompter mPrompter;
  QStringList mLines, mListing;
  std::vector<int> mPositions;
  tFirmwareUpdate mUpdate{mDMU, mMemory, mPrompter, output()};
};

TEST_F(FirmwareUpdate, ProgrammierenIsOfferedOnlyForALoadedImageThatBeginsWith1D) {
  EXPECT_FALSE(mUpdate.ImageValid());
  EXPECT_EQ(mUpdate.btnProgrammierenClick(), tFlowResult::NoValidImage);  // nothing loaded: nothing sent

  // A cancelled dialog is no error, even with nothing loaded before.
  EXPECT_FALSE(mUpdate.btnLoadHexFileClick());
  EXPECT_TRUE(mPrompter.mShown.isEmpty());
  EXPECT_EQ(mUpdate.HexFilePfad(), "- - - -");

  const QString valid = offerFirmware();
  EXPECT_TRUE(mUpdate.btnLoadHexFileClick());
  EXPECT_EQ(mUpdate.HexFilePfad(), valid);
  EXPECT_EQ(mListing.size(), 0x8000);
  EXPECT_EQ(mListing.first(), "0000 1D");

  // A reader error keeps the valid image, and with it the button; the box tells why the file failed.
  QByteArray broken = HexTextOf(TestFirmware().data(), 64);
  broken[2 * 45 + 3] = broken[2 * 45 + 3] == '0' ? '1' : '0';  // a digit in line 3
  offerFile(QStringLiteral("broken.hex"), broken);
  EXPECT_TRUE(mUpdate.btnLoadHexFileClick());
  EXPECT_EQ(mLines, QStringList(" Fehler in Zeile 3: \r\nChecksummen-Fehler"));
  EXPECT_EQ(mPrompter.texts(), QStringList(ResourceHandler.getResourceString(1004) +
                                           "\nFehler in Zeile 3: \nChecksummen-Fehler"));
  EXPECT_EQ(mUpdate.HexFilePfad(), valid);

  // A file without the mark, or without data at address 0, after a valid one.
  // The box names the rule and what the file has instead.
  mPrompter.mShown.clear();
  offerFirmware(0x00);
  EXPECT_FALSE(mUpdate.btnLoadHexFileClick());
  offerFile(QStringLiteral("late.hex"), ":0100100011DE\r\n:00000001FF\r\n");
  EXPECT_FALSE(mUpdate.btnLoadHexFileClick());
  const QString t = ResourceHandler.getResourceString(1004) + QLatin1Char('\n');
  EXPECT_EQ(mPrompter.texts(), QStringList({t + ResourceHandler.getResourceString(541).arg("00"),
                                            t + ResourceHandler.getResourceString(541).arg("FF") +
                                                ResourceHandler.getResourceString(542).arg("0010")}));
}

TEST_F(FirmwareUpdate, TheFlowProgramsVerifiesAndClearsTheFlag) {
  offerFirmware();
  ASSERT_TRUE(mUpdate.btnLoadHexFileClick());
  ASSERT_TRUE(applicationAnswers());

  EXPECT_EQ(mUpdate.btnProgrammierenClick(), tFlowResult::Done);
  EXPECT_EQ(mLines,
            QStringList({" SetControlByte erfolgreich", " Schreibe Programm Memory!",
                         " Programm Memory erfolgreich programmiert!", " SetControlByte erfolgreich",
                         " Prüfe Programm Memory!", " Programm Memory erfolgreich verifiziert!",
                         " SetControlByte erfolgreich", " Schreibe EEPROM Memory!",
                         " EEPROM Memory erfolgreich programmiert!", tFirmwareUpdate::SuccessText()}));
  // Success is said, with what comes next.
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Information);
  EXPECT_EQ(mPrompter.mShown[0].text, tFirmwareUpdate::SuccessText().trimmed());
  for (int language : {0, 1}) {
    ResourceHandler.mLanguageId = language;
    EXPECT_TRUE(tFirmwareUpdate::SuccessText().contains(language == 0 ? "aus- und wieder einschalten"
                                                                      : "switch the device off and on"));
  }
  ResourceHandler.mLanguageId = 0;
  const std::vector<uint8_t> flash = OnSim([this] {
    std::vector<uint8_t> bytes;
    for (uint32_t a = 0x0200; a < 0x8000; ++a) bytes.push_back(device().read(a));
    return bytes;
  });
  for (uint32_t a = 0x0200; a < 0x8000; ++a) ASSERT_EQ(flash[a - 0x0200], mMemory[a]) << a;
  EXPECT_EQ(flag(), 0x00);
  EXPECT_EQ(mPositions.front(), 0x0200);
  EXPECT_EQ(mPositions.back(), 0x0200);
  EXPECT_EQ(std::count(mPositions.begin(), mPositions.end(), 0x7FF8), 2);

  // The device keeps its bootloader until it is switched off and on again.
  EXPECT_TRUE(running());
  powerCycle();
  EXPECT_FALSE(running());
  EXPECT_TRUE(applicationAnswers());
}

TEST_F(FirmwareUpdate, AFailedPassLeavesTheDeviceInItsBootloaderAndCanBeRepeated) {
  const struct {
    const char* fault;
    std::function<void(sim::SimBootloader&)> inject;
    QString line;
  } cases[] = {
      {"silence from block 0x0400", [](sim::SimBootloader& d) { d.faults().silentFrom = 0x0400; },
       " Timeout Error bei Adr. $000400"},
      {"wrong byte in the read-back", [](sim::SimBootloader& d) { d.faults().corruptAt = 0x0203; },
       " Fehler beim verifizieren des Programm-Memory Adr. $000203"},
      {"refused send",
       [](sim::SimBootloader&) {
         // SDO write, NMT reset, control byte, then 64 blocks go out.
         sim::Simulation::instance().bus().refuseWrites(CAN_ERR_BUSOFF, 3 + 64);
       },
       " Fehler bei Adr. $000400" + tCANopenPEAK::DecodePEAKError(CAN_ERR_BUSOFF)},
  };
  offerFirmware();
  ASSERT_TRUE(mUpdate.btnLoadHexFileClick());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    openBus(QStringLiteral("1=TXB"));
    mLines.clear();
    mPrompter.mShown.clear();
    OnSim([&] { c.inject(device()); });

    EXPECT_EQ(mUpdate.btnProgrammierenClick(), tFlowResult::ProgrammingFailed);
    EXPECT_TRUE(mLines.contains(c.line)) << mLines.join('\n').toStdString();
    EXPECT_EQ(mLines.last(), tFirmwareUpdate::FailedText());
    EXPECT_EQ(mPrompter.texts(), QStringList(tFirmwareUpdate::FailedText().trimmed()));
    EXPECT_EQ(flag(), 0xFF);
    powerCycle();
    EXPECT_TRUE(running());  // a half-written image never starts

    // Once the fault is gone the same flow finishes the job; the SDO write of the flag now gets no
    // answer, since the device already runs its bootloader.
    OnSim([this](sim::Simulation& s) {
      s.bus().refuseWrites(0);
      device().faults() = {};
    });
    mPrompter.mShown.clear();
    EXPECT_EQ(mUpdate.btnProgrammierenClick(), tFlowResult::Done);
    EXPECT_EQ(mPrompter.texts(), QStringList({mDMU.DecodeErrorMessage(SDO_TIMEOUT, 0, 0),
                                              tFirmwareUpdate::SuccessText().trimmed()}));
    powerCycle();
    EXPECT_TRUE(applicationAnswers());
  }
}

TEST_F(FirmwareUpdate, ADeviceThatNeverAnswersIsReportedAsUnchanged) {
  offerFirmware();
  ASSERT_TRUE(mUpdate.btnLoadHexFileClick());
  OnSim([this] { node(1)->faults().silent = true; });
  EXPECT_EQ(mUpdate.btnProgrammierenClick(), tFlowResult::NotEntered);
  EXPECT_EQ(mLines, QStringList({" Timeout Error beim Schreiben des Controlbytes",
                                 tFirmwareUpdate::NotEnteredText()}));
  EXPECT_EQ(mPrompter.texts(), QStringList({mDMU.DecodeErrorMessage(SDO_TIMEOUT, 0, 0),
                                            tFirmwareUpdate::NotEnteredText().trimmed()}));
  EXPECT_FALSE(mPrompter.texts().join('\n').contains(tFirmwareUpdate::FailedText().trimmed()));
  EXPECT_EQ(flag(), 0x00);
  EXPECT_FALSE(running());
}

TEST_F(FirmwareUpdate, ADisableThatFailsIsReported) {
  offerFirmware();
  ASSERT_TRUE(mUpdate.btnLoadHexFileClick());
  OnSim([this] { device().faults().silentFrom = 0xF00000; });
  EXPECT_EQ(mUpdate.btnProgrammierenClick(), tFlowResult::DisableFailed);
  EXPECT_EQ(mLines.mid(mLines.size() - 2),
            QStringList({" Timeout Error bei Adr. $F000F0", tFirmwareUpdate::DisableFailedText()}));
  // The tab's user does not see the memo: the failure is shown in a box, not passed over as success.
  ASSERT_EQ(mPrompter.mShown.size(), 1);
  EXPECT_EQ(mPrompter.mShown[0].kind, IPrompter::Kind::Error);
  EXPECT_EQ(mPrompter.mShown[0].text, tFirmwareUpdate::DisableFailedText().trimmed());
  EXPECT_EQ(flag(), 0xFF);
}

// Remembers what the file dialog was asked to show.
class DialogPrompter : public ScriptedPrompter {
 public:
  QString openFileName(const QString& title, const QString& filter, const QString& dir) override {
    mFilter = filter;
    mDir = dir;
    return ScriptedPrompter::openFileName(title, filter, dir);
  }
  QString mFilter, mDir;
};

TEST(FirmwareUpdateDialog, OpensOnTheFirmwareFilesInTheProgramsFolder) {
  tCANopenDMU dmu;
  tProgramMemory memory;
  DialogPrompter prompter;
  tFirmwareUpdate update(dmu, memory, prompter, {});
  EXPECT_FALSE(update.LoadHexFile());  // cancelled
  EXPECT_EQ(prompter.mDir, QCoreApplication::applicationDirPath());
  // The dialog's notation: "Name (patterns)" per filter, ";;" between them; it starts on the first.
  const QStringList filters = prompter.mFilter.split(QStringLiteral(";;"));
  EXPECT_EQ(filters, QStringList({"Firmware (*.hex)", "EDS-Dateien (*.eds)", "EEPROM-Inhalt (*.mch)"}));
}

}  // namespace
