#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "device/DMUTypes.h"

class tCANopenDMU;
class IPrompter;
class tEepromImage;
class tEepromStruktur;

// Where the editor's passes report: failure lines (the main window's monitor), the listing of a read
// (one line per cell read) and the progress text ("17/255") of the running pass.
struct tEepromEditorOutput {
  std::function<void(const QString&)> monitorLine;
  std::function<void(const QString&)> listingLine;
  std::function<void(const QString&)> progress;
};

// What a device type's EEPROM pass reads and writes.
struct tEepromProfile {
  uint16_t object = 0x20FF;  // read object (and written object unless viaWriteMemory)
  int lastRead = 0;          // cells 0..lastRead are read
  int firstWrite = 1;        // cells firstWrite..lastWrite are written; cell 0 never
  int lastWrite = 0;
  int rows = 0;  // grid rows shown, the header row included
  bool viaWriteMemory = false;
  tMemoryType memory = mtEEPROM;
};

// Outcome of a read or write pass.
struct tEepromPassResult {
  int rows = 0;    // grid rows to show
  int cells = 0;   // cells tried
  int failed = 0;  // cells that failed (each with a monitor line)
};

// The EEPROM editor's operations on the connected transmitter and the image: read and write per device
// type (AWE or ISE memory), Fill FF, the TX-B row checksums, and the dump file's save and load.
class tEepromEditor {
 public:
  tEepromEditor(tCANopenDMU& pDMU, IPrompter& pPrompter, tEepromImage& pImage, tEepromStruktur& pStruktur);

  // The profile of a device type; a type without one raises "Unknown DMU Type" (no traffic).
  static tEepromProfile ProfileFor(tDMUType pType, bool pISE);
  // The plain message before an M-7* pass ("M-70 ... wird ausgelesen!/geschrieben!").
  static QString M7XNotice(bool pISE, bool pWrite);

  // Reads every cell of the profile: all 256 cells become "##" first, then each answered cell its
  // byte; each failed cell gets a monitor line that names it. TX-A bytes also go to the structure
  // description.
  tEepromPassResult Read(bool pISE, const tEepromEditorOutput& pOut);
  // Writes the profile's cells in ascending order. All of them are checked first: when one is not a
  // hexadecimal byte, nothing is sent and the error names the first such cell and its dump-file line.
  tEepromPassResult Write(bool pISE, const tEepromEditorOutput& pOut);
  // The error for the first cell of pFirst..pLast that is not a hexadecimal byte; empty when all are.
  static QString FirstUnwritableCell(const tEepromImage& pImage, int pFirst, int pLast);
  // Every cell "FF".
  void FillFF();
  // The row checksums of the TX-B family; false (with an information box) for other types.
  bool CalcCS();
  // Asks for a file name (preset to the device's default) and writes the dump file; false when cancelled
  // or when the file cannot be written (an error box says why).
  bool Save();
  // Asks for a dump file and takes its 256 lines. A file that cannot be opened or holds fewer than 256
  // lines changes nothing (a warning or error box says why); false then and when cancelled.
  bool Load();
  // The monitor line of a cell that could not be read or written: the cell's number, its grid row
  // ("1x") and column ("x0"), and the device's error text.
  static QString CellFailureText(int pCell, bool pWrite, const QString& pError);
  // The path of the last successful Save or Load.
  const QString& LastFile() const { return mLastFile; }

 private:
  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  tEepromImage& mImage;
  tEepromStruktur& mStruktur;
  QString mLastFile;
};
