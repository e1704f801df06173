#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "calibration/CalibrationRegisters.h"

class tCANopenDMU;
class IPrompter;
class tCalibrationRecordFile;

// The factory calibration of a transmitter's own registers: the technician applies reference pressures
// near the range start, near the range end and near the start again; for each register the procedure
// measures how far the field value moves when the register is raised by one step and computes the value
// that brings the signal onto its target (10000 at the range start, 60000 at the range end). Old and new
// registers go into the transmitter's record file, from which earlier states can be restored.
// The dialog TFactoryCalibrationForm shows it; tests drive it directly.
class tFactoryCalibration {
 public:
  enum tComponentState {
    csWaitForCaliSettings,
    csWaitForMBA,
    csWaitForMBE,
    csWaitForMBA2,
    csCalibrationFinished
  };

  tFactoryCalibration(tCANopenDMU& pDMU, IPrompter& pPrompter, const QString& pDataPath);
  ~tFactoryCalibration();

  // Reads the manufacturing date and the head or serial number, builds the type-plate lines and opens
  // the record file. False after a message: the dialog is not opened then.
  bool Open(QStringList& pTypePlate);

  tComponentState State() const { return mActualState; }
  void SetState(tComponentState pState) { mActualState = pState; }
  tRegisterFamily Family() const { return mFamily; }

  // The measuring step of the current state with the reference pressure in bar. True when the step
  // completed and the next state was entered; false when it ended early (the state stays, the step can
  // be repeated).
  bool Confirm(double pReferenceBar);
  // Finishing ("Close"): customer-adjustment reset, calibration dates (last = today, next = pNext) and
  // the new registers into this run's record.
  void Finish(const QDate& pNext);
  // Cancel: writes the registers read at the start back and resets, when a step had read them. False
  // when a write-back failed (the dialog stays open then).
  bool Cancel();

  // Restore: the record file's runs as listing lines ("1 : <date>"), and the write-back of the registers
  // found at the start of run pSection. False (nothing or not all written) after a message.
  int RecordCount() const;
  QString RecordDate(int pSection) const;
  bool Restore(int pSection);

  QString RecordFilePath() const;

  // Target signal of a reference pressure: 10000 + 50000 (p - start) / (end - start), rounded half to
  // even. Raises eUtils when start equals end.
  static double TargetSignal(double pBar, double pStartBar, double pEndBar);
  // The register value that moves a signal measured as pMeasured (with pOld) and pRaised (with
  // pOld + pStep) onto pTarget: old + step (target - measured) / (raised - measured).
  static long double NewRegister(long double pOld, long double pStep, long double pMeasured,
                                 long double pRaised, long double pTarget);

  // Values of the run, for the dialog's messages and for tests.
  int32_t mOld_ZS = 0, mOld_FS = 0, mNew_ZS = 0, mNew_FS = 0;
  float mOld_KA = 0, mOld_KB = 0, mNew_KA = 0, mNew_KB = 0;
  uint16_t mSignalBA1 = 0, mSignalBE1 = 0, mSignalBAx = 0, mSignalBEx = 0;
  uint16_t mSignalBA1_Soll = 0, mSignalBE1_Soll = 0;
  uint16_t mSpanne1 = 0, mSpanneX = 0, mSpanne1_Soll = 0;
  uint16_t mSignalBA2 = 0, mSignalBxTest = 0, mSignalBE2 = 0, mSignalBA3 = 0;
  double mMBA1 = 0, mMBE1 = 0;
  bool mDoParamRestore = false;
  int mIniSectionIndex = 0;

 private:
  bool StepMBA(double pReferenceBar);
  bool StepMBE(double pReferenceBar);
  bool StepMBA2(double pReferenceBar);
  bool ReadOldRegisters();
  // Writes the span (FS / KB) or zero (ZS / KA) register; shows the register's message on failure.
  bool WriteSpan(long double pValue);
  bool WriteZero(long double pValue);
  // The two above in one: pSpan picks the register, the value is checked against its range first.
  bool WriteRegister(bool pSpan, long double pValue);
  bool Target(double pBar, uint16_t& pSignal);
  void Stop(int pReasonId);

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  tCalibrationRegisters mRegisters;
  tRegisterFamily mFamily;
  QString mDataPath;
  std::unique_ptr<tCalibrationRecordFile> mKopfIni;
  tComponentState mActualState = csWaitForCaliSettings;
};
