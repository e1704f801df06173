/*
 * Calibrates a transmitter in three measuring steps: readings at the range start and end give the
 * new span register, a further pair at the start the new zero register. Open has to succeed first,
 * because it creates the record file that the steps use. Confirm then picks the step by
 * mActualState, and a step that completes moves the state on itself. Register writes of the run go
 * through WriteRegister, which tracks what the device holds, and StartFrom uses that to undo what
 * a stopped attempt left. StepMBA records the old registers before it writes, so that Cancel and
 * Restore can bring them back.
 */
#include "calibration/FactoryCalibration.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <cmath>

#include "calibration/CalibrationDates.h"
#include "calibration/CalibrationPlausibility.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/CustomerAdjustmentReset.h"
#include "calibration/ForeignMasterWatch.h"
#include "calibration/WriteSafetyTexts.h"
#include "can/PcanDriver.h"
#include "common/IPrompter.h"
#include "common/Utils.h"
#include "common/eSendaro.h"
#include "common/tCancelToken.h"
#include "device/tCANopenDMU.h"

namespace {

// Register steps: the span register (FS / KB) and the zero register (ZS / KA).
constexpr double kStepFS = 100;
constexpr double kStepZS = 100;
// A step has to change the measured value by at least one count, otherwise NewRegister would
// divide by zero; the measuring steps stop with StepNoEffect in that case.
constexpr double kStepKB = 1.0;
constexpr double kStepKA = 100.0;

}  // namespace

// The family is fixed here from the device type. The record file and the watch for other masters
// stay null until Open has the data for them.
tFactoryCalibration::tFactoryCalibration(tCANopenDMU& pDMU, IPrompter& pPrompter, const QString& pDataPath)
    : mDMU(pDMU),
      mPrompter(pPrompter),
      mRegisters(pDMU, pPrompter),
      mFamily(RegisterFamilyOf(pDMU.DMUType())),
      mDataPath(pDataPath) {}

// Defined here because the header only forward-declares the record file and the watch, and
// unique_ptr needs their complete types to delete them.
tFactoryCalibration::~tFactoryCalibration() = default;

// With a range of 0 to 10 bar, 2.5 bar gives 22500. Nothing is clamped: -3 bar gives -5000, so the
// callers check the range before they use the value.
double tFactoryCalibration::TargetSignal(double pBar, double pStartBar, double pEndBar) {
  return std::nearbyint(Interpolate(10000.0, 60000.0, pStartBar, pEndBar, pBar));
}

// Puts a straight line through the two measured points and reads off the register at the target.
// Old 1000, step 100, measured 10050, raised 10250 and target 10000 give k = 0.5, d = -4025 and
// the new register 975. The caller must make sure that the two signals differ.
long double tFactoryCalibration::NewRegister(long double pOld, long double pStep, long double pMeasured,
                                             long double pRaised, long double pTarget) {
  // k = (old - (old + step)) / (measured - raised); d = old - measured k; new = k target + d.
  const long double k = (pOld - (pOld + pStep)) / (pMeasured - pRaised);
  const long double d = pOld - pMeasured * k;
  return k * pTarget + d;
}

// The family is checked before any transfer, so a device without registers is turned away without
// bus traffic.
bool tFactoryCalibration::Open(QStringList& pTypePlate) {
  if (mFamily == tRegisterFamily::None) {
    mPrompter.error(CalText::Text(CalText::NoRegisters));
    return false;
  }
  QString date, identifier;
  uint32_t err = 0;
  if (mDMU.GetHerstelldatum(date, err) != SDO_OK) {
    mPrompter.error(CalText::Text(CalText::ReadManufacturingDateFailed));
    return false;
  }
  pTypePlate.clear();
  if (IsTXAFamily(mDMU.DMUType())) {
    if (mDMU.GetKopfNr(identifier, err) != SDO_OK) {
      mPrompter.error(CalText::Text(CalText::ReadHeadNumberFailed));
      return false;
    }
    pTypePlate << CalText::Text(CalText::HeadNumber) + identifier;
  } else {
    identifier = QString::number(mDMU.Serialnumber());
    pTypePlate << CalText::Text(CalText::SerialNumber) + identifier;
  }
  // Number and manufacturing date together name the file, so a later calibration of the same
  // transmitter finds its earlier runs there.
  mKopfIni = std::make_unique<tCalibrationRecordFile>(
      QDir(mDataPath).filePath(tCalibrationRecordFile::FileName(identifier, date)));
  mForeign = std::make_unique<tForeignMasterWatch>(PcanDriver::process(), mDMU.mNodeID);

  const QString range = ResourceHandler.getResourceString(138);
  const uint8_t unit = mDMU.PhysicalUnitIndex();
  const int d = mDMU.GetDisplayDigits(unit);
  // One range line: in the device's unit, and in bar behind it where that unit is another.
  QString line = range + QString::asprintf("%.*f .. %.*f ", d, mDMU.SpanStart(), d, mDMU.SpanEnd()) +
                 mDMU.PhysicalUnit();
  // The index counts as bar only while the device's unit is a pressure at all, hence both
  // conditions.
  if (!mDMU.PhysicalUnitIsPressure() || unit != kUnitBar) {
    const int db = mDMU.GetDisplayDigits(kUnitBar);
    line += QString::asprintf(" (%.*f .. %.*f bar)", db, mDMU.SpanStartInBar(), db, mDMU.SpanEndInBar());
  }
  pTypePlate << line;
  pTypePlate << CalText::Text(CalText::ManufacturingDate) + date;
  return true;
}

QString tFactoryCalibration::RecordFilePath() const {
  return mKopfIni ? mKopfIni->Path() : QString();
}

// Only shows the reason. The caller still has to return false, and the state stays where it was.
void tFactoryCalibration::Stop(int pReasonId) {
  mPrompter.error(CalText::Text(CalText::StepStopped) + CalText::Text(pReasonId));
}

// Before Open there is no watch, which counts as undisturbed. A positive look already shows the
// message, so callers just return false.
bool tFactoryCalibration::Undisturbed() {
  if (!mForeign || !mForeign->takeSeen()) return true;
  Stop(CalText::ForeignMaster);
  return false;
}

bool tFactoryCalibration::Target(double pBar, uint16_t& pSignal) {
  const double t = TargetSignal(pBar, mDMU.SpanStartInBar(), mDMU.SpanEndInBar());
  // Written as a negated condition so that NaN is refused too. On a 0 to 10 bar range 11 bar gives
  // 65000 and passes, while 11.2 bar gives 66000 and stops the step, because the signal is kept in
  // 16 bits.
  if (!(t >= 0.0 && t <= 65535.0)) {
    Stop(CalText::TargetOutOfRange);
    return false;
  }
  pSignal = uint16_t(t);
  return true;
}

int tFactoryCalibration::Step() const {
  switch (mActualState) {
    case csWaitForMBA:
      return 1;
    case csWaitForMBE:
      return 2;
    case csWaitForMBA2:
      return 3;
    default:
      return 0;
  }
}

double tFactoryCalibration::SuggestedBar() const {
  return mActualState == csWaitForMBE ? mDMU.SpanEndInBar() : mDMU.SpanStartInBar();
}

// Only the state moves back. Readings of earlier steps stay valid: a repeated StepMBE still uses
// mSignalBA1 and mSignalBAx from the first step.
void tFactoryCalibration::Repeat() {
  switch (mActualState) {
    case csWaitForMBE:
      mActualState = csWaitForMBA;
      break;
    case csWaitForMBA2:
      mActualState = csWaitForMBE;
      break;
    case csCalibrationFinished:
      mActualState = csWaitForMBA2;
      break;
    default:
      break;
  }
}

// The first call, in csWaitForCaliSettings, measures nothing and ignores the pressure; it only
// opens the first step.
bool tFactoryCalibration::Confirm(double pReferenceBar) {
  switch (mActualState) {
    case csWaitForCaliSettings:
      mActualState = csWaitForMBA;
      return true;
    case csWaitForMBA:
    case csWaitForMBE:
    case csWaitForMBA2:
      break;
    case csCalibrationFinished:
      return false;
  }
  // Kept because a completed step has already advanced mActualState by the time the last look at
  // the bus is taken.
  const tComponentState before = mActualState;
  const bool done = before == csWaitForMBA   ? StepMBA(pReferenceBar)
                    : before == csWaitForMBE ? StepMBE(pReferenceBar)
                                             : StepMBA2(pReferenceBar);
  // WriteRegister looks before its writes; this look covers the time from the last write to the
  // final reading. A step that failed by itself needs none, since it has reported its reason and
  // left the state alone.
  if (done && !Undisturbed()) {
    // Measured while another master talked to the node: the step counts as stopped and is repeated
    // from its own starting registers.
    mActualState = before;
    return false;
  }
  return done;
}

// A failure at the second register leaves the first one already stored, which does no harm:
// mOldRead stays false and the next attempt reads both again.
bool tFactoryCalibration::ReadOldRegisters() {
  if (mFamily == tRegisterFamily::Integer) return mRegisters.ReadZS(mOld_ZS) && mRegisters.ReadFS(mOld_FS);
  return mRegisters.ReadKA(mOld_KA) && mRegisters.ReadKB(mOld_KB);
}

double tFactoryCalibration::OldSpan() const {
  return mFamily == tRegisterFamily::Integer ? double(mOld_FS) : double(mOld_KB);
}
double tFactoryCalibration::OldZero() const {
  return mFamily == tRegisterFamily::Integer ? double(mOld_ZS) : double(mOld_KA);
}
double tFactoryCalibration::NewSpan() const {
  return mFamily == tRegisterFamily::Integer ? double(mNew_FS) : double(mNew_KB);
}
double tFactoryCalibration::SpanStep() const {
  return mFamily == tRegisterFamily::Integer ? kStepFS : kStepKB;
}
double tFactoryCalibration::ZeroStep() const {
  return mFamily == tRegisterFamily::Integer ? kStepZS : kStepKA;
}
QString tFactoryCalibration::ZeroName() const {
  return mFamily == tRegisterFamily::Integer ? QStringLiteral("ZS") : QStringLiteral("KA");
}
QString tFactoryCalibration::SpanName() const {
  return mFamily == tRegisterFamily::Integer ? QStringLiteral("FS") : QStringLiteral("KB");
}

// An empty value means that a write broke off and the register content is unknown.
QString tFactoryCalibration::RegisterText(std::optional<double> pValue) const {
  if (!pValue) return QStringLiteral("?");
  return mFamily == tRegisterFamily::Float ? tCalibrationRecordFile::FloatText(float(*pValue))
                                           : QString::number(qint64(*pValue));
}

// Checks the range, forgets the tracked value, writes, and tracks the new value only after
// success. A write that broke off thus leaves nullopt, which differs from every number and makes
// the next StartFrom write the register again.
bool tFactoryCalibration::WriteRegister(bool pSpan, double pValue, bool pQuiet) {
  if (!CalibrationPlausibility::InRegisterRange(mDMU.DMUType(), pValue)) {
    if (!pQuiet) Stop(CalText::RegisterOutOfRange);
    return false;
  }
  // Cancel writes quietly and skips this look: the old registers have to go back even while
  // another master talks to the node.
  if (!pQuiet && !Undisturbed()) return false;
  // StartFrom compares the tracked value with doubles that came from floats. A sum such as
  // OldSpan() + SpanStep() can carry digits that a float loses, so it is narrowed before it is
  // tracked.
  if (mFamily == tRegisterFamily::Float) pValue = double(float(pValue));  // as the register holds it
  std::optional<double>& inDevice = pSpan ? mDeviceSpan : mDeviceZero;
  {
    // The lock covers the assignment and not the transfer, so NoteAbandoned never waits for a slow
    // write and sees the register as unknown meanwhile.
    const std::lock_guard lock(mDeviceMutex);
    inDevice.reset();  // until the last byte is confirmed
  }
  // Cleared even if the write then fails, because some bytes may have reached the device and an
  // activation is owed in either case.
  mActive = false;
  bool ok = false;
  if (mFamily == tRegisterFamily::Integer)
    ok = pSpan ? mRegisters.WriteFS(int32_t(pValue)) : mRegisters.WriteZS(int32_t(pValue));
  else
    ok = pSpan ? mRegisters.WriteKB(float(pValue)) : mRegisters.WriteKA(float(pValue));
  if (ok) {
    const std::lock_guard lock(mDeviceMutex);
    inDevice = pValue;
  } else if (!pQuiet)
    mPrompter.error(CalText::Text(pSpan ? CalText::ProgramFSFailed : CalText::ProgramZSFailed));
  return ok;
}

// After a failure mActive stays as it was, normally false after a write, so the next StartFrom
// activates again even when both registers already match.
bool tFactoryCalibration::Activate() {
  if (!mRegisters.ActivateRegisters()) return false;
  mActive = true;
  return true;
}

// If an attempt stopped with FS raised from 1000 to 1100, the tracked 1100 differs from 1000: the
// span is written back and activated, while the unchanged zero register is skipped.
bool tFactoryCalibration::StartFrom(double pSpan, double pZero) {
  bool wrote = false;
  if (mDeviceSpan != pSpan) {
    if (!WriteRegister(true, pSpan)) return false;
    wrote = true;
  }
  if (mDeviceZero != pZero) {
    if (!WriteRegister(false, pZero)) return false;
    wrote = true;
  }
  // With nothing written and nothing open, the activation with its reset and waiting time is
  // saved.
  return (!wrote && mActive) || Activate();
}

// For the zero register the two span arguments are unused; the verdict rests on mSignalBA2 and
// mSignalBxTest, so both must have been read before the call.
bool tFactoryCalibration::Plausible(bool pSpan, double pNew, int pSpanMeasured, int pSpanTarget) {
  using namespace CalibrationPlausibility;
  const tDMUType t = mDMU.DMUType();
  const double old = pSpan ? OldSpan() : OldZero();
  const tVerdict v = pSpan ? Span(t, pNew, pSpanMeasured, pSpanTarget)
                           : Zero(t, old, pNew, ZeroStep(), int(mSignalBxTest) - int(mSignalBA2));
  if (v == tVerdict::Plausible) return true;
  const int reason = v == tVerdict::OutOfRange   ? int(CalText::ImplausibleRange)
                     : v == tVerdict::SpanFactor ? int(CalText::ImplausibleSpanShift)
                                                 : int(CalText::ImplausibleZeroShift);
  // RegisterText converts to an integer or a float, which is defined only for values that fit.
  // Others are shown as computed, with nine significant digits, and infinity or NaN as a question
  // mark.
  const QString value = std::isfinite(pNew) && InRegisterRange(t, pNew) ? RegisterText(pNew)
                        : std::isfinite(pNew)                           ? QString::number(pNew, 'g', 9)
                                                                        : QStringLiteral("?");
  mPrompter.error(CalText::Text(CalText::Implausible)
                      .arg(pSpan ? SpanName() : ZeroName(), RegisterText(old), value, CalText::Text(reason)));
  return false;
}

// Reads the signal at the range start with the old span and with the raised one. StepMBE subtracts
// both from its own readings, so that only the distance between start and end enters the new span.
bool tFactoryCalibration::StepMBA(double pReferenceBar) {
  if (!mOldRead) {
    if (!ReadOldRegisters()) {
      mPrompter.error(CalText::Text(CalText::ReadRegistersFailed));
      return false;
    }
    mOldRead = true;  // once per run: a repeat never takes what an earlier attempt left raised
    // What was just read is what the device works with, so StartFrom has nothing to write on the
    // first attempt.
    mDeviceSpan = OldSpan();
    mDeviceZero = OldZero();
    mActive = true;
  }
  // Zero means that this run has no record yet. A repeated step keeps its section and adds no
  // second record.
  if (mIniSectionIndex == 0) {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(now.time(), QLocale::LongFormat);
    QString error;
    const int section = mKopfIni->StartRecord(date, mFamily, mOld_ZS, mOld_FS, mOld_KA, mOld_KB, error);
    if (section == 0) {
      // Without the record the registers found now could not be restored later: nothing is changed.
      mPrompter.error(CalText::Text(CalText::RecordFileFailed) + error);
      return false;
    }
    mIniSectionIndex = section;
  }
  // Set before the first possible write, so that a Cancel after a failure further down still
  // writes the old registers back.
  mDoParamRestore = true;

  if (!StartFrom(OldSpan(), OldZero())) return false;
  if (!mRegisters.ReadFieldValue(mSignalBA1)) return false;
  mMBA1 = pReferenceBar;
  // Checked while the old span is still active: a reference pressure too far out stops the step
  // before anything is raised.
  if (!Target(mMBA1, mSignalBA1_Soll)) return false;
  if (!WriteRegister(true, OldSpan() + SpanStep())) return false;
  if (!Activate() || !mRegisters.ReadFieldValue(mSignalBAx)) return false;
  // The old span goes back before the pressure is changed, so the transmitter measures as found in
  // between and StepMBE normally starts without a write.
  if (!WriteRegister(true, OldSpan())) return false;
  if (!Activate()) return false;
  mActualState = csWaitForMBE;
  return true;
}

// Repeats the pair of readings at the range end and computes the new span register from the
// differences to the first step.
bool tFactoryCalibration::StepMBE(double pReferenceBar) {
  if (!StartFrom(OldSpan(), OldZero())) return false;
  if (!mRegisters.ReadFieldValue(mSignalBE1)) return false;
  mMBE1 = pReferenceBar;
  if (!Target(mMBE1, mSignalBE1_Soll)) return false;
  if (!WriteRegister(true, OldSpan() + SpanStep())) return false;
  if (!Activate() || !mRegisters.ReadFieldValue(mSignalBEx)) return false;

  // The differences stay signed until they are checked: 9000 - 10000 would turn into 64536 in the
  // uint16_t members.
  const int span1 = int(mSignalBE1) - int(mSignalBA1);
  const int spanSoll = int(mSignalBE1_Soll) - int(mSignalBA1_Soll);
  const int spanX = int(mSignalBEx) - int(mSignalBAx);
  if (span1 < 0 || spanSoll < 0 || spanX < 0) {
    Stop(CalText::SpanNegative);
    return false;
  }
  if (span1 == spanX) {
    Stop(CalText::StepNoEffect);
    return false;
  }
  mSpanne1 = uint16_t(span1);
  mSpanne1_Soll = uint16_t(spanSoll);
  mSpanneX = uint16_t(spanX);
  // Example for FS = 1200: a measured span of 49500, 49750 with the register raised, and a target
  // span of 50000 give 1200 + 100 x 500 / 250 = 1400.
  const long double computed = NewRegister(OldSpan(), SpanStep(), mSpanne1, mSpanneX, mSpanne1_Soll);
  const double value =
      mFamily == tRegisterFamily::Integer ? double(std::nearbyint(computed)) : double(float(computed));
  // A refusal leaves the raised span in the device. The next attempt lowers it through StartFrom,
  // or Cancel writes the old one back.
  if (!Plausible(true, value, span1, spanSoll)) return false;
  if (mFamily == tRegisterFamily::Integer)
    mNew_FS = int32_t(value);
  else
    mNew_KB = float(value);
  if (!WriteRegister(true, value)) return false;
  // The control reading enters no calculation here, yet the step counts as completed only when it
  // could be taken.
  if (!Activate() || !mRegisters.ReadFieldValue(mSignalBE2)) return false;
  mActualState = csWaitForMBA2;
  return true;
}

// Runs with the new span already active, because the span register also influences the signal at
// the range start; the zero register is computed for the state in which it will work.
bool tFactoryCalibration::StepMBA2(double pReferenceBar) {
  if (!StartFrom(NewSpan(), OldZero())) return false;
  if (!mRegisters.ReadFieldValue(mSignalBA2)) return false;
  if (!WriteRegister(false, OldZero() + ZeroStep())) return false;
  if (!Activate() || !mRegisters.ReadFieldValue(mSignalBxTest)) return false;
  // Unlike in Target(), the value need not fit a 16-bit signal, since it only enters the formula.
  // On a 0 to 10 bar range -2.5 bar gives -2500 and is accepted.
  const double target = TargetSignal(pReferenceBar, mDMU.SpanStartInBar(), mDMU.SpanEndInBar());
  if (!(target >= INT32_MIN && target <= INT32_MAX)) {
    Stop(CalText::TargetOutOfRange);
    return false;
  }
  if (mSignalBA2 == mSignalBxTest) {
    Stop(CalText::StepNoEffect);
    return false;
  }
  // Example for ZS = 500: signal 10040, raised 10140 and target 10000 give 500 + 100 x (-40) / 100
  // = 460.
  const long double computed = NewRegister(OldZero(), ZeroStep(), mSignalBA2, mSignalBxTest, target);
  const double value =
      mFamily == tRegisterFamily::Integer ? double(std::nearbyint(computed)) : double(float(computed));
  if (!Plausible(false, value)) return false;
  if (mFamily == tRegisterFamily::Integer)
    mNew_ZS = int32_t(value);
  else
    mNew_KA = float(value);
  if (!WriteRegister(false, value)) return false;
  if (!Activate() || !mRegisters.ReadFieldValue(mSignalBA3)) return false;
  mActualState = csCalibrationFinished;
  return true;
}

// Needs a run whose record exists. Failures of the adjustment, the dates or the record are
// reported but do not stop the sequence; the return value depends on the closing reset alone.
bool tFactoryCalibration::Finish(const QDate& pNext) {
  // Once begun, the finishing runs to its end: a cancel meanwhile would leave the dates, the adjustment
  // and the record of the new registers half written.
  const tCancelToken whole;
  const tCancelToken::Scope scope(&whole);
  // The variant without a closing reset of its own: the reset further down serves the adjustment
  // and the dates together.
  ResetCustomerAdjustment(mDMU, mPrompter);
  CalibrationDates::Write(mDMU, mPrompter, QDate::currentDate(), pNext);
  QString error;
  if (!mKopfIni->FinishRecord(mIniSectionIndex, mFamily, mNew_ZS, mNew_FS, mNew_KA, mNew_KB, error))
    mPrompter.error(CalText::Text(CalText::RecordFileFailed) + error);
  // The neutral adjustment is read at a reset; without it the old adjustment would still shape the
  // reading after Close.
  const uint32_t rc = mDMU.ResetNode();
  if (rc != 0) {
    mPrompter.error(CalText::Text(CalText::ResetFailed) + tCANopenPEAK::DecodePEAKError(rc) +
                    QLatin1Char('\n') + CalText::Text(CalText::ActiveAtNextReset));
    return false;
  }
  // Gives the node time to start again before the caller's next transfer.
  Delay(false, 2000);
  return true;
}

// Writes both old registers without asking what is tracked, since the tracked values may be
// unknown after a write that broke off.
tFactoryCalibration::tCancelResult tFactoryCalibration::Cancel() {
  if (!mDoParamRestore) return tCancelResult::NothingToRestore;
  if (mFamily == tRegisterFamily::None) throw eSendaro(QStringLiteral("Nicht erlaubter DMU-Typ!"));
  // The write-back is owed to the device whatever stopped the run: it runs under a token of its own.
  const tCancelToken own;
  const tCancelToken::Scope scope(&own);
  mPrompter.information(CalText::Text(CalText::CancelWriteBack));
  QString error;
  // The span is not attempted once the zero register has failed. mDoParamRestore then stays set,
  // so Cancel can be called again.
  const bool ok = WriteRegister(false, OldZero(), true) && WriteRegister(true, OldSpan(), true);
  if (!ok) {
    // What is left in the device goes into the run's record beside the registers to restore.
    if (!mKopfIni->NoteWriteBack(mIniSectionIndex, true, mFamily, mDeviceZero, mDeviceSpan, error))
      mPrompter.error(CalText::Text(CalText::RecordFileFailed) + error);
    mPrompter.error(CalText::Text(CalText::WriteBackFailed));
    return tCancelResult::WriteBackFailed;
  }
  // Settles the record in case an earlier Cancel of this run had noted a failed write-back.
  mKopfIni->NoteWriteBack(mIniSectionIndex, false, mFamily, {}, {}, error);
  uint32_t data = 0, err = 0;
  if (IsTXAFamily(mDMU.DMUType())) {
    const uint8_t rc = mDMU.ISE_Reset(data, err);
    // A failed ISE reset is only reported; the node reset below is tried all the same.
    if (rc != SDO_OK)
      mPrompter.error(CalText::Text(CalText::IseResetFailed) +
                      mDMU.DecodeErrorMessage(rc, mDMU.LastAnswerData(), err));
    Delay(true, 300);
  }
  const uint32_t rc = mDMU.ResetNode();
  if (rc != 0) mPrompter.error(CalText::Text(CalText::ResetFailed) + tCANopenPEAK::DecodePEAKError(rc));
  Delay(true, 300);
  mActive = true;
  mDoParamRestore = false;
  return tCancelResult::Restored;
}

QString tFactoryCalibration::WriteBackWarning() const {
  const QString now = QStringLiteral("%1 = %2, %3 = %4")
                          .arg(ZeroName(), RegisterText(mDeviceZero), SpanName(), RegisterText(mDeviceSpan));
  const QString old = QStringLiteral("%1 = %2, %3 = %4")
                          .arg(ZeroName(), RegisterText(OldZero()), SpanName(), RegisterText(OldSpan()));
  // The first arg() fills the two register texts in one pass, the second puts the run number into
  // the placeholder that is left.
  return CalText::Text(CalText::WriteBackWarning).arg(now, old).arg(mIniSectionIndex);
}

QString tFactoryCalibration::NoteAbandoned() {
  std::optional<double> zero, span;
  {
    // Copied under the lock, so that the file access and the text below run without holding up a
    // register write.
    const std::lock_guard lock(mDeviceMutex);
    zero = mDeviceZero;
    span = mDeviceSpan;
  }
  // Without a record, or with nothing to write back, only the text is built.
  if (mDoParamRestore && mKopfIni && mIniSectionIndex > 0) {
    QString error;
    mKopfIni->NoteWriteBack(mIniSectionIndex, true, mFamily, zero, span, error);
  }
  const QString now =
      QStringLiteral("%1 = %2, %3 = %4").arg(ZeroName(), RegisterText(zero), SpanName(), RegisterText(span));
  return CalText::Text(CalText::Abandoned).arg(now).arg(mIniSectionIndex);
}

int tFactoryCalibration::RecordCount() const {
  return mKopfIni ? mKopfIni->SectionCount() : 0;
}

QList<int> tFactoryCalibration::RecordRuns() const {
  return mKopfIni ? mKopfIni->Runs() : QList<int>();
}

QString tFactoryCalibration::RecordDate(int pSection) const {
  const QString date = mKopfIni ? mKopfIni->Date(pSection) : QString();
  return date.isEmpty() ? QStringLiteral("----") : date;
}

QString tFactoryCalibration::RecordSummary(int pSection) const {
  if (!mKopfIni) return RecordDate(pSection);
  const tCalibrationRecordFile::tRun run = mKopfIni->Run(pSection);
  QString text = RecordDate(pSection) + QStringLiteral("  ");
  // Only the run of this object can be in progress. Any other run without a finished or failed
  // mark is listed as cancelled.
  if (pSection == mIniSectionIndex && mDoParamRestore && !run.finished && !run.writeBackFailed) {
    text += CalText::Text(CalText::RunInProgress);  // the run measured now, neither finished nor cancelled
  } else if (run.finished) {
    text += CalText::Text(CalText::RunFinished);
    for (const auto& reg : run.newRegisters)
      text += QStringLiteral("  %1=%2").arg(reg.first.mid(3), reg.second);
  } else {
    text += CalText::Text(run.writeBackFailed ? CalText::RunWriteBackFailed : CalText::RunCancelled);
  }
  return text;
}

// Reads and checks both registers of the record before the first byte goes out, then writes and
// activates them.
bool tFactoryCalibration::Restore(int pSection) {
  if (mFamily == tRegisterFamily::None || !mKopfIni) throw eSendaro(QStringLiteral("Unknown DMU-Type!"));
  QString bad;
  auto refuse = [&] {
    mPrompter.error(CalText::Text(CalText::RecordIncomplete).arg(pSection).arg(bad));
    return false;
  };
  auto failed = [&](const char* reg) {
    mPrompter.error(CalText::Text(CalText::RestoreWriteFailed).arg(QLatin1String(reg)));
    return false;
  };
  // The pair is written whole: once the first byte went out, a cancel waits for the activation.
  std::optional<tCancelToken> whole;
  // Declared after the token it points to, so it is destroyed first and never refers to a dead
  // token.
  std::optional<tCancelToken::Scope> scope;
  // A cancel that came before the first byte is still obeyed. After that the fresh token is the
  // current one until Restore returns.
  auto begin = [&] {
    if (tCancelToken::CurrentCancelled()) return false;
    whole.emplace();
    scope.emplace(&*whole);
    return true;
  };
  if (mFamily == tRegisterFamily::Integer) {
    int32_t zs = 0, fs = 0;
    if (!mKopfIni->OldIntegers(pSection, zs, fs, bad)) return refuse();
    // Both values are checked here although the write functions check their own: with ZS = 500 and
    // FS = 70000 on a TX-A, ZS would otherwise be written before FS is refused.
    const bool m7x = mDMU.DMUType() == dtM7X;
    const int32_t low = m7x ? -32768 : 0, high = m7x ? 32767 : 65535;
    if (zs < low || zs > high) {
      bad = QStringLiteral("OldZS");
      return refuse();
    }
    if (fs < low || fs > high) {
      bad = QStringLiteral("OldFS");
      return refuse();
    }
    if (!begin()) return false;
    if (!mRegisters.WriteZS(zs)) return failed("ZS");
    if (!mRegisters.WriteFS(fs)) return failed("FS");
  } else {
    float ka = 0, kb = 0;
    if (!mKopfIni->OldFloats(pSection, ka, kb, bad)) return refuse();
    if (!begin()) return false;
    if (!mRegisters.WriteKA(ka)) return failed("KA");
    if (!mRegisters.WriteKB(kb)) return failed("KB");
  }
  if (!mRegisters.ActivateRegisters()) return false;
  // A run whose cancel could not write back is settled now.
  QString error;
  // Reached only after the activation succeeded, so a failed restore keeps the mark in the record.
  if (mKopfIni->Run(pSection).writeBackFailed)
    mKopfIni->NoteWriteBack(pSection, false, mFamily, {}, {}, error);
  mPrompter.information(CalText::Text(CalText::Restored).arg(pSection));
  return true;
}
