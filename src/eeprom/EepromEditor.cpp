/*
 * Moves EEPROM bytes between a connected transmitter, the image in memory and dump files.
 * ProfileFor turns the device type into cell ranges and a way of access; Read and Write follow it
 * cell by cell and report through the callbacks they are given. The image is the shared state:
 * Read and Load fill it, FillFF and CalcCS change it, Write and Save take from it. Write does not
 * compute checksums, so after edits to a TX-B image CalcCS has to run first for the row checksums
 * to match.
 */
#include "eeprom/EepromEditor.h"

#include <QFile>

#include "common/IPrompter.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"
#include "common/tCancelToken.h"
#include "device/DeviceErrorText.h"
#include "device/tCANopenDMU.h"
#include "eeprom/EepromDumpFile.h"
#include "eeprom/EepromImage.h"
#include "eeprom/EepromStruktur.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// A caller may leave a callback empty; calling an empty std::function would throw
// std::bad_function_call.
void Emit(const std::function<void(const QString&)>& pSink, const QString& pText) {
  if (pSink) pSink(pText);
}

}  // namespace

tEepromEditor::tEepromEditor(tCANopenDMU& pDMU, IPrompter& pPrompter, tEepromImage& pImage,
                             tEepromStruktur& pStruktur)
    : mDMU(pDMU), mPrompter(pPrompter), mImage(pImage), mStruktur(pStruktur) {}

tEepromProfile tEepromEditor::ProfileFor(tDMUType pType, bool pISE) {
  tEepromProfile p;
  if (IsTXAFamily(pType)) {
    // The read covers subindices 0..127 and the write the same cells (without 0): the grid's eight
    // data rows, nothing that a read never fills.
    p.object = pISE ? 0x20FE : 0x20FF;
    p.lastRead = 127;
    p.lastWrite = 127;
    p.rows = 9;
  } else if (IsTXBFamily(pType)) {
    p.lastRead = 255;
    p.lastWrite = 255;
    p.rows = 17;
  } else if (pType == dtM7X) {
    p.object = pISE ? 0x20FE : 0x20FF;
    p.lastRead = 254;
    // Cell 255 is neither read nor written for this type, so it stays "##" after a read without
    // blocking a later write.
    p.lastWrite = 254;
    p.rows = 17;
    p.viaWriteMemory = true;
    p.memory = pISE ? mtFLASH : mtEEPROM;
  } else {
    throw eSendaro(T(1801));
  }
  return p;
}

QString tEepromEditor::M7XNotice(bool pISE, bool pWrite) {
  return T(pWrite ? (pISE ? 1804 : 1805) : (pISE ? 1802 : 1803));
}

tEepromPassResult tEepromEditor::Read(bool pISE, const tEepromEditorOutput& pOut) {
  const tEepromProfile p = ProfileFor(mDMU.DMUType(), pISE);
  if (mDMU.DMUType() == dtM7X) mPrompter.message(IPrompter::Kind::Plain, M7XNotice(pISE, false));
  const bool txa = IsTXAFamily(mDMU.DMUType());
  // Cleared before the pass so that a failed or cancelled read leaves "##" and not an old byte
  // that looks fresh; Write then refuses such cells in its range.
  mImage.Fill(tEepromImage::kUnread);
  tEepromPassResult r;
  r.rows = p.rows;
  for (int n = 0; n <= p.lastRead; ++n) {
    Emit(pOut.progress, QStringLiteral("%1/%2").arg(n).arg(p.lastRead));
    if (tCancelToken::CurrentCancelled()) break;
    uint32_t data = 0, canErr = 0;
    const uint8_t rc = mDMU.R_Object(p.object, uint8_t(n), data, canErr);
    ++r.cells;
    if (rc == SDO_OK) {
      mImage.SetByte(n, data);
      Emit(pOut.listingLine, tEepromImage::HexByte(uint32_t(n)) + QLatin1Char('\t') + mImage.Cell(n));
      if (txa) mStruktur.SetDaten(n, uint8_t(data));
    } else {
      ++r.failed;
      Emit(pOut.monitorLine, CellFailureText(n, false, DeviceErrorText(rc, data, canErr, mDMU.mNodeID)));
    }
  }
  return r;
}

QString tEepromEditor::FirstUnwritableCell(const tEepromImage& pImage, int pFirst, int pLast) {
  for (int n = pFirst; n <= pLast; ++n) {
    const QString& text = pImage.Cell(n);
    const auto value = HexCellValue(text);
    // "5" and "005" both pass as 5. "1FF" is hexadecimal but larger than a byte and gets text
    // 1531, while "##" or an empty cell gets the conversion error.
    if (value && *value <= 0xFF) continue;
    // The reason quotes the cell's text and is therefore put in last: a "%1" typed into the cell
    // would otherwise be taken as a place marker by a later arg().
    const QString reason = value ? T(1531).arg(QLatin1Char('$') + text) : HexCellError(text);
    // Line k of a dump file (counted from 1) holds cell k - 1.
    return T(1530).arg(QLatin1Char('$') + tEepromImage::HexByte(uint32_t(n))).arg(n + 1).arg(reason);
  }
  return {};
}

tEepromPassResult tEepromEditor::Write(bool pISE, const tEepromEditorOutput& pOut) {
  const tEepromProfile p = ProfileFor(mDMU.DMUType(), pISE);
  // The whole image is checked before the first cell is sent: one damaged cell would otherwise leave
  // the memory half old, half new (and a row's checksum wrong).
  const QString unwritable = FirstUnwritableCell(mImage, p.firstWrite, p.lastWrite);
  if (!unwritable.isEmpty()) throw eSendaro(unwritable);
  if (mDMU.DMUType() == dtM7X) mPrompter.message(IPrompter::Kind::Plain, M7XNotice(pISE, true));
  tEepromPassResult r;
  r.rows = p.rows;
  const int count = p.lastWrite - p.firstWrite + 1;
  for (int n = p.firstWrite; n <= p.lastWrite; ++n) {
    Emit(pOut.progress, QStringLiteral("%1/%2").arg(n).arg(count));
    // A cancel takes effect between two cells; those already sent stay written, and r.cells tells
    // how many were tried.
    if (tCancelToken::CurrentCancelled()) break;
    const uint32_t value = HexCellValue(mImage.Cell(n)).value_or(0);  // checked above
    uint32_t data = value, canErr = 0;
    uint8_t rc = 0;
    if (p.viaWriteMemory) {
      rc = mDMU.WriteMemory(p.memory, uint8_t(n), uint8_t(value), canErr);
      // WriteMemory is given no data variable to fill, so the answer for the error text is fetched
      // separately.
      data = mDMU.LastAnswerData();
    } else {
      rc = mDMU.W_Object(p.object, uint8_t(n), data, canErr, 1);
    }
    ++r.cells;
    if (rc != SDO_OK) {
      ++r.failed;
      Emit(pOut.monitorLine, CellFailureText(n, true, DeviceErrorText(rc, data, canErr, mDMU.mNodeID)));
    }
  }
  return r;
}

QString tEepromEditor::CellFailureText(int pCell, bool pWrite, const QString& pError) {
  // Cell 0x2A (42) gives row "2x" (42 / 16) and column "xA" (42 % 16, which is 10). The four texts
  // go into one arg() call, so a "%" in the error text is not replaced.
  const QString row = QString::number(pCell / 16, 16).toUpper() + QLatin1Char('x');
  const QString column = QLatin1Char('x') + QString::number(pCell % 16, 16).toUpper();
  return T(pWrite ? 2601 : 2600).arg(tEepromImage::HexByte(uint32_t(pCell)), row, column, pError);
}

void tEepromEditor::FillFF() {
  mImage.Fill(QStringLiteral("FF"));
}

bool tEepromEditor::CalcCS() {
  if (!IsTXBFamily(mDMU.DMUType())) {
    mPrompter.information(T(1806));
    return false;
  }
  // pos counts characters in "$" plus the cell's text; it is not the cell's number.
  CalcChecksums(mImage, [this](int pos) {
    mPrompter.message(IPrompter::Kind::Warning, T(1807) + QString::number(pos));
  });
  return true;
}

bool tEepromEditor::Save() {
  const QString path =
      mPrompter.saveFileName(QString(), T(1812), EepromDumpFile::DefaultName(mDMU.Serialnumber()));
  if (path.isEmpty()) return false;
  QString error;
  if (!EepromDumpFile::Write(path, mImage.Cells(), &error)) {
    mPrompter.error(T(1821).arg(path, error));
    return false;
  }
  mLastFile = path;
  return true;
}

bool tEepromEditor::Load() {
  const QString path = mPrompter.openFileName(QString(), T(1813));
  if (path.isEmpty()) return false;
  // Regular files only, and no more than a dump file holds.
  QString error;
  const auto cells = EepromDumpFile::Load(path, &error);
  // No cells can mean two things, told apart by error: it is filled when the file could not be
  // read or is too large, and empty when the file holds fewer than 256 lines.
  if (!cells && !error.isEmpty()) {
    mPrompter.message(IPrompter::Kind::Warning, T(1808) + QStringLiteral("\n") + error);
    return false;
  }
  if (!cells) {
    // A short file is refused as a whole: the grid keeps what it showed.
    mPrompter.error(T(1809));
    return false;
  }
  mImage.SetCells(*cells);
  mLastFile = path;
  return true;
}
