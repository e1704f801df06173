#pragma once

#include <QString>

#include "firmware/BootloaderOutput.h"
#include "firmware/BootloaderProtocol.h"
#include "firmware/ProgrammingSequence.h"

class tCANopenDMU;
class IPrompter;
class tProgramMemory;

// How the firmware update flow ended.
enum class tFlowResult {
  Done,               // programmed, verified, bootloader flag cleared
  NoValidImage,       // no valid image loaded: nothing sent
  NotEntered,         // neither the application nor the bootloader answered: nothing written
  ProgrammingFailed,  // write or verification failed: the device stays in its bootloader
  DisableFailed,      // programmed, but the flag could not be cleared: the device restarts in its bootloader
};

// The firmware update of the tab tabBootloader, and the load operation it shares with the page
// "Bootloader": load a HEX file into the program image, then enter the bootloader, program, verify and
// clear the bootloader flag in one flow. Results go to the memo and the progress bars through the
// output; questions and messages through the prompter.
//
// The flag is cleared only after a pass that wrote and verified the whole image: after a failed pass
// the device stays in its bootloader (a message says so) and the flow can be repeated, so that it never
// starts a half-written image.
class tFirmwareUpdate {
 public:
  static constexpr uint8_t cValidMark = 0x1D;  // byte 0 of every firmware image
  static constexpr double cWaitMs = 200;

  tFirmwareUpdate(tCANopenDMU& pDMU, tProgramMemory& pMemory, IPrompter& pPrompter,
                  tBootloaderOutput pOutput);

  // The load operation of "Load Hexfile" ("Lade HEX-Datei..." uses it too): file dialog, reading,
  // taking over the image, listing. A reader error becomes one memo line and LoadError(); a cancelled
  // dialog loads nothing and is no error. True when an image was loaded.
  bool LoadHexFile();
  // Whether the last load ended in a cancelled file dialog, and the reader's reason when it failed.
  bool LoadCancelled() const { return mLoadCancelled; }
  const QString& LoadError() const { return mLoadError; }
  // "Lade HEX-Datei...": the load operation and the validity test; shows text 1004 ("kein gültiges
  // HEX-File!") with the reader's reason when the image held afterwards is not valid, nothing after a
  // cancelled dialog. Returns whether "Programmieren" may be enabled.
  bool btnLoadHexFileClick();
  // "Programmieren" may be used: an image was loaded successfully and begins with 0x1D.
  bool ImageValid() const;
  // Why a loaded image is refused: the byte it has at address 0 instead of 0x1D, and where its data begins.
  QString MarkMissingText() const;
  // ImageValid, with text 1004 and the reason of a failed load when it is not.
  bool CheckImage();
  // "Programmieren" of the tab: the whole flow.
  tFlowResult btnProgrammierenClick();

  // Caption of LabelHexFilePfad: the last file loaded with its full path, "- - - -" before.
  const QString& HexFilePfad() const { return mHexFilePfad; }
  tProgrammingSequence& sequence() { return mSequence; }

  // Memo lines (and, trimmed, message boxes) of the flow's outcomes, in the current language: a failed
  // pass, a flag that could not be cleared, a device that never answered, and success.
  static QString FailedText();
  static QString DisableFailedText();
  static QString NotEnteredText();
  static QString SuccessText();
  // Filter of the file dialog of the load operation.
  static const QString& HexFileFilter();

 private:
  tCANopenDMU& mDMU;
  tProgramMemory& mMemory;
  IPrompter& mPrompter;
  tBootloaderOutput mOutput;
  tBootloaderProtocol mProtocol;
  tProgrammingSequence mSequence;
  QString mHexFilePfad = QStringLiteral("- - - -");
  bool mLoadCancelled = false;
  QString mLoadError;
};
