#include "firmware/FirmwareUpdate.h"

#include <QCoreApplication>

#include "common/IPrompter.h"
#include "common/Utils.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"

namespace {

const QString kHexFilter =
    QStringLiteral("EDS-Dateien (*.eds)|*.eds|EEPROM-Inhalt (*.mch)|*.mch|Firmware (*.hex)|*.hex");

}  // namespace

const QString& tFirmwareUpdate::FailedText() {
  static const QString text = QStringLiteral(
      " Programmierung fehlgeschlagen: das Bootloader-Flag bleibt gesetzt, das Gerät bleibt im Bootloader. "
      "Bitte Programmieren wiederholen!");
  return text;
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
  const QString fileName = mPrompter.openFileName(QString(), kHexFilter, dir);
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
  return disabled ? tFlowResult::Done : tFlowResult::DisableFailed;
}
