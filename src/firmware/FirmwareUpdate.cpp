#include "firmware/FirmwareUpdate.h"

#include <QCoreApplication>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/Utils.h"
#include "device/tCANopenDMU.h"
#include "firmware/ProgramMemory.h"

namespace {

// The main window's shared file-open filter (.eds, .mch, .hex) in the file dialog's notation: one
// "Name (pattern)" per filter, separated by ";;". The dialog starts on its first filter, so the
// firmware filter leads and the dialog opens on the *.hex files.
const QString kHexFilter = QStringLiteral("Firmware (*.hex);;EDS-Dateien (*.eds);;EEPROM-Inhalt (*.mch)");

}  // namespace

QString tFirmwareUpdate::FailedText() {
  return ResourceHandler.getResourceString(1002);
}

QString tFirmwareUpdate::DisableFailedText() {
  return ResourceHandler.getResourceString(1003);
}

QString tFirmwareUpdate::NotEnteredText() {
  return ResourceHandler.getResourceString(1005);
}

QString tFirmwareUpdate::SuccessText() {
  return ResourceHandler.getResourceString(1006);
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
  mLoadCancelled = fileName.isEmpty();
  mLoadError.clear();
  if (mLoadCancelled) return false;
  const tHexLoadResult result = mMemory.LoadHexFile(fileName);
  if (!result.ok) {
    for (const QString& line : result.memoLines) mOutput.line(QLatin1Char(' ') + line);
    mLoadError = result.memoLines.join(QLatin1Char('\n')).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return false;
  }
  if (mOutput.listing) mOutput.listing(mMemory.Listing(result.listed));
  mHexFilePfad = result.fileName;
  return true;
}

bool tFirmwareUpdate::ImageValid() const {
  return mMemory.loaded() && mMemory[0] == cValidMark;
}

QString tFirmwareUpdate::MarkMissingText() const {
  const auto hex = [](uint32_t v, int digits) {
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
  };
  QString text = ResourceHandler.getResourceString(541).arg(hex(mMemory[0], 2));
  if (mMemory[0] == 0xFF) {
    // Erased flash at address 0: say where the file's data begins instead.
    for (std::size_t a = 1; a < tProgramMemory::cSize; ++a) {
      if (mMemory[a] != 0xFF) {
        text += ResourceHandler.getResourceString(542).arg(hex(uint32_t(a), 4));
        break;
      }
    }
  }
  return text;
}

bool tFirmwareUpdate::btnLoadHexFileClick() {
  if (!LoadHexFile() && mLoadCancelled) return ImageValid();
  return CheckImage();
}

bool tFirmwareUpdate::CheckImage() {
  if (ImageValid() && mLoadError.isEmpty()) return true;
  QString text = ResourceHandler.getResourceString(1004);
  if (!mLoadError.isEmpty()) text += QLatin1Char('\n') + mLoadError;
  if (mLoadError.isEmpty() && mMemory.loaded()) text += QLatin1Char('\n') + MarkMissingText();
  mPrompter.message(IPrompter::Kind::Plain, text);
  return ImageValid();
}

tFlowResult tFirmwareUpdate::btnProgrammierenClick() {
  if (!ImageValid()) return tFlowResult::NoValidImage;
  const bool told = tProgrammingSequence::EnterBootloader(mDMU, mPrompter);
  const tProgramResult programmed = mSequence.ButtonProgrammierenClick();
  Delay(true, cWaitMs);
  if (programmed == tProgramResult::NoBootloader && !told) {
    // The application refused the flag and no bootloader answered: the device never left its state.
    mOutput.line(NotEnteredText());
    mPrompter.error(NotEnteredText().trimmed());
    return tFlowResult::NotEntered;
  }
  if (programmed != tProgramResult::Ok && programmed != tProgramResult::NotRun) {
    // A device must never start a half-written image: the flag stays set.
    mOutput.line(FailedText());
    mPrompter.error(FailedText().trimmed());
    return tFlowResult::ProgrammingFailed;
  }
  const bool disabled = mSequence.ButtonDisableBootloaderClick();
  Delay(true, cWaitMs);
  if (disabled) {
    if (programmed == tProgramResult::Ok) {
      // The device stays in its bootloader until it is switched off and on: say so.
      mOutput.line(SuccessText());
      mPrompter.information(SuccessText().trimmed());
    }
    return tFlowResult::Done;
  }
  // The memo is on a development page that a service user does not see: say it in a box too.
  mOutput.line(DisableFailedText());
  mPrompter.error(DisableFailedText().trimmed());
  return tFlowResult::DisableFailed;
}
