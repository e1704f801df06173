#include "firmware/FirmwareUpdate.h"

#include <QCoreApplication>

#include "common/IPrompter.h"
#include "common/Utils.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"

namespace {

// The main window's shared file-open filter (.eds, .mch, .hex) in the file dialog's notation: one
// "Name (pattern)" per filter, separated by ";;". The dialog starts on its first filter, so the
// firmware filter leads and the dialog opens on the *.hex files.
const QString kHexFilter = QStringLiteral("Firmware (*.hex);;EDS-Dateien (*.eds);;EEPROM-Inhalt (*.mch)");

}  // namespace

const QString& tFirmwareUpdate::FailedText() {
  static const QString text = QStringLiteral(
      " Programmierung fehlgeschlagen: das Bootloader-Flag bleibt gesetzt, das Gerät bleibt im Bootloader. "
      "Bitte Programmieren wiederholen!");
  return text;
}

const QString& tFirmwareUpdate::DisableFailedText() {
  static const QString text = QStringLiteral(
      " Bootloader-Flag nicht gelöscht: das Gerät startet weiter im Bootloader. "
      "Bitte Programmieren wiederholen!");
  return text;
}

const QString& tFirmwareUpdate::HexFileFilter() {
  return kHexFilter;
}

tFirmwareUpdate::tFirmwareUpdate(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                                 tBootloaderOutput pOutput)
    : mDMU(pDMU),
      mMemory(pMemory),
      mPrompter(pPrompter),
      mOutput(std::move(pOutput)),
      mProtocol(pDMU),
      mSequence(mProtocol, pMemory, mOutput) {}

bool tFirmwareUpdate::LoadHexFile() {
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  const QString fileName = mPrompter.openFileName(QString(), HexFileFilter(), dir);
  if (fileName.isEmpty()) return false;
  const tHexLoadResult result = mMemory.LoadHexFile(fileName);
  if (!result.ok) {
    for (const QString& line : result.memoLines) mOutput.line(QLatin1Char(' ') + line);
    return false;
  }
  mPrompter.processEvents();
  if (mOutput.listing) mOutput.listing(result.memoLines);
  mHexFilePfad = result.fileName;
  return true;
}

bool tFirmwareUpdate::ImageValid() const {
  return mMemory.loaded() && mMemory[0] == cValidMark;
}

bool tFirmwareUpdate::btnLoadHexFileClick() {
  LoadHexFile();
  return CheckImage();
}

bool tFirmwareUpdate::CheckImage() {
  if (ImageValid()) return true;
  mPrompter.message(IPrompter::Kind::Plain, QStringLiteral("kein gültiges HEX-File!"));
  return false;
}

tFlowResult tFirmwareUpdate::btnProgrammierenClick() {
  if (!ImageValid()) return tFlowResult::NoValidImage;
  tProgrammingSequence::EnterBootloader(mDMU, mPrompter);
  const tProgramResult programmed = mSequence.ButtonProgrammierenClick();
  Delay(true, cWaitMs);
  if (programmed == tProgramResult::WriteFailed || programmed == tProgramResult::VerifyFailed) {
    // A device must never start a half-written image: the flag stays set.
    mOutput.line(FailedText());
    mPrompter.error(FailedText().trimmed());
    return tFlowResult::ProgrammingFailed;
  }
  const bool disabled = mSequence.ButtonDisableBootloaderClick();
  Delay(true, cWaitMs);
  if (disabled) return tFlowResult::Done;
  // The memo is on a development page that a service user does not see: say it in a box too.
  mOutput.line(DisableFailedText());
  mPrompter.error(DisableFailedText().trimmed());
  return tFlowResult::DisableFailed;
}
