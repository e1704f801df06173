#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "calibration/CalibrationRegisters.h"

class tCANopenDMU;
class IPrompter;
class tCalibrationRecordFile;
class tForeignMasterWatch;

// The factory calibration of a transmitter's own registers: the technician applies reference pressures
// near the range start, near the range end and near the start again; for each register the procedure
// measures how far the field value moves when the register is raised by one step and computes the value
// that brings the signal onto its target (10000 at the range start, 60000 at the range end). Old and new
// registers go into the transmitter's record file, from which earlier states can be restored.
//
// The registers found at the start are read once per run and never replaced. Each step starts from the
// registers it expects (old span and zero for the first two steps, new span and old zero for the third):
// a step repeated after it stopped first writes back and activates what an earlier attempt left raised.
// A computed register that the device cannot hold, or that changes far more than a calibration does, is
// not written. Cancel is a call of its own, after a step has ended.
// The dialog TFactoryCalibrationForm and the command line's calibrate show it; tests drive it directly.
class tFactoryCalibration {
 public:
  enum tComponentState {
    csWaitForCaliSettings,
    csWaitForMBA,
    csWaitForMBE,
    csWaitForMBA2,
    csCalibrationFinished
  };
  enum class tCancelResult {
    NothingToRestore,  // no step had read the registers: nothing was changed
    Restored,          // the registers found at the start are back and active
    WriteBackFailed,   // they are not: see WriteBackWarning; the run's record keeps what to restore
  };

  tFactoryCalibration(tCANopenDMU& pDMU, IPrompter& pPrompter, const QString& pDataPath);
  ~tFactoryCalibration();

  // Reads the manufacturing date and the head or serial number, builds the type-plate lines and opens
  // the record file. False after a message: the dialog is not opened then.
  bool Open(QStringList& pTypePlate);

  tComponentState State() const { return mActualState; }
  void SetState(tComponentState pState) { mActualState = pState; }
  tRegisterFamily Family() const { return mFamily; }
  // The measuring step of the state (1 to 3), 0 outside the steps.
  int Step() const;
  // The pressure the step wants applied, in bar: range start, range end, range start.
  double SuggestedBar() const;

  // The measuring step of the current state with the reference pressure in bar. True when the step
  // completed and the next state was entered; false when it ended early (the state stays, the step can
  // be repeated).
  bool Confirm(double pReferenceBar);
  // Goes back to the step before the current one (from the finished state: to the last step), which the
  // next Confirm measures again from its own starting registers. Nothing is written here.
  void Repeat();
  // Finishing ("Close"): customer-adjustment reset, calibration dates (last = today, next = pNext), the
  // new registers into this run's record, and a reset that brings all of it into effect. False when that
  // reset failed (after a message saying that the device's next reset activates the calibration).
  bool Finish(const QDate& pNext);
  // Cancel: writes the registers read at the start back and resets, when a step had read them.
  tCancelResult Cancel();
  // After a failed write-back: the registers now in the device, the values to restore and the run of
  // the record file that keeps them.
  QString WriteBackWarning() const;
  // The program ends without the write-back (any thread): the run's record notes the failed write-back
  // with what the device holds as far as known ("?" for a register whose write was under way). Returns
  // the text that says so.
  QString NoteAbandoned();

  // Restore: the record file's runs, and the write-back of the registers found at the start of run
  // pSection. False (nothing or not all written) after a message.
  int RecordCount() const;
  QList<int> RecordRuns() const;
  QString RecordDate(int pSection) const;
  // A restore-list line: date and time, finished or cancelled, and the new registers of a finished run.
  QString RecordSummary(int pSection) const;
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
  // The registers found at the start, the new ones, and each family's step, as doubles (exact for both).
  double OldSpan() const;
  double OldZero() const;
  double NewSpan() const;
  double SpanStep() const;
  double ZeroStep() const;
  // Puts the registers a step starts from into the device and activates them, where an earlier attempt
  // left others there (or their activation open).
  bool StartFrom(double pSpan, double pZero);
  // Writes the span (FS / KB) or zero (ZS / KA) register and keeps track of what the device holds;
  // shows the register's message on failure unless pQuiet.
  bool WriteRegister(bool pSpan, double pValue, bool pQuiet = false);
  bool Activate();
  // Refuses (with its message) a computed register that is not plausible.
  bool Plausible(bool pSpan, double pNew, int pSpanMeasured = 0, int pSpanTarget = 0);
  bool Target(double pBar, uint16_t& pSignal);
  // False (after stopping the step with the reason) when another master sent the node a request since
  // the last look.
  bool Undisturbed();
  void Stop(int pReasonId);
  QString RegisterText(std::optional<double> pValue) const;
  QString ZeroName() const;
  QString SpanName() const;

  tCANopenDMU& mDMU;
  IPrompter& mPrompter;
  tCalibrationRegisters mRegisters;
  tRegisterFamily mFamily;
  QString mDataPath;
  std::unique_ptr<tCalibrationRecordFile> mKopfIni;
  tComponentState mActualState = csWaitForCaliSettings;
  bool mOldRead = false;
  // What the device holds as far as this run knows (nullopt: a write broke off), and whether what was
  // written has been activated.
  std::optional<double> mDeviceSpan, mDeviceZero;
  std::mutex mDeviceMutex;  // mDeviceSpan and mDeviceZero, for NoteAbandoned from another thread
  bool mActive = true;
  std::unique_ptr<tForeignMasterWatch> mForeign;
};
