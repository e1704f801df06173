#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

#include "calibration/CalibrationRegisters.h"
#include "common/TProfileFile.h"

// The record file of one transmitter's factory calibrations: an INI file in the data folder with one
// section per run ("1", "2", ...), holding the run's start ("Date"), the registers found at the start
// (OldZS/OldFS or OldKA/OldKB) and, for a finished run, the registers computed (NewZS/NewFS or
// NewKA/NewKB). Every write replaces the file atomically: a new file is written in full, then it takes
// the old one's place, so an interruption never leaves a half-written record.
class tCalibrationRecordFile {
 public:
  explicit tCalibrationRecordFile(const QString& pPath);
  // A record held in memory only (pBytes as the file's contents); writes change it, no file.
  static tCalibrationRecordFile FromData(const QByteArray& pBytes);

  // "<identifier> <manufacturing date>.ini", each part reduced to characters that are safe in a file
  // name: path separators, control characters, characters that file systems refuse and leading dots are
  // replaced by "_", so a device cannot make the program write outside its data folder.
  static QString FileName(const QString& pIdentifier, const QString& pManufacturingDate);
  static QString SafeNamePart(const QString& pText);

  // One run as the restore list shows it.
  struct tRun {
    int number = 0;
    QString date;                                 // empty when the run has none
    bool finished = false;                        // the new registers were recorded
    bool writeBackFailed = false;                 // cancelled, but the old registers did not reach the device
    QList<QPair<QString, QString>> newRegisters;  // ("NewKA", text), ... as recorded
  };

  // The highest run number a record holds; a section numbered above it marks the file damaged.
  static constexpr int kMaxRun = 1000000;

  QString Path() const { return mPath; }
  // The first section named by a number above kMaxRun (empty when there is none): the file is damaged,
  // such a run cannot be restored and no run is added after it.
  QString BeyondBound() const;
  // The text that reports such a section.
  QString DamagedText(const QString& pSection) const;
  // The run numbers in the file, ascending: the sections named by a decimal number from 1 to kMaxRun
  // (other sections are not runs). Numbers may have gaps when sections were removed by hand.
  QList<int> Runs() const;
  // Number of runs in the file (0 when it does not exist yet).
  int SectionCount() const;
  // The Date of run pSection, or the empty text.
  QString Date(int pSection) const;
  tRun Run(int pSection) const;

  // Starts a new run, numbered one above the highest run in the file (a section is never reused), with
  // the date and the old registers of the family. Returns the run's number, or 0 with pError set when the
  // file could not be written or is damaged (BeyondBound).
  int StartRecord(const QString& pDate, tRegisterFamily pFamily, int32_t pZS, int32_t pFS, float pKA,
                  float pKB, QString& pError);
  // Adds the new registers to run pSection. Raises "Unknown DMU-Type!" for a type in neither family.
  bool FinishRecord(int pSection, tRegisterFamily pFamily, int32_t pZS, int32_t pFS, float pKA, float pKB,
                    QString& pError);

  // A cancel whose write-back failed: the registers left in the device (nullopt where a write broke off
  // and the value is not known) go into the run, so that the list shows what the device holds; the old
  // registers are already there for a later restore. pFailed false removes that note again.
  bool NoteWriteBack(int pSection, bool pFailed, tRegisterFamily pFamily, std::optional<double> pZero,
                     std::optional<double> pSpan, QString& pError);

  // The registers found at the start of run pSection. False, with the key that is missing or not a
  // number in pBadKey, unless both values are there. Values may use "." or "," as decimal separator.
  bool OldIntegers(int pSection, int32_t& pZS, int32_t& pFS, QString& pBadKey) const;
  bool OldFloats(int pSection, float& pKA, float& pKB, QString& pBadKey) const;

  // A float as written into the file: shortest text that reads back as the same float, with the
  // system's decimal separator.
  static QString FloatText(float pValue, const QLocale& pLocale = QLocale::system());
  // A number written with either decimal separator; false for anything else (also inf and nan).
  static bool ParseNumber(const QString& pText, double& pValue);

 private:
  // The file as a profile: read from the file each time (another program may have changed it), or the
  // one held in memory.
  TProfileFile Profile() const;

  QString mPath;
  std::optional<TProfileFile> mMemory;
};
