#include "calibration/FactoryCalibration.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <cmath>

#include "calibration/CalibrationDates.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/CustomerAdjustmentReset.h"
#include "common/IPrompter.h"
#include "common/Utils.h"
#include "common/eSendaro.h"
#include "device/tCANopenDMU.h"

namespace {

// Register steps: the span register (FS / KB) and the zero register (ZS / KA).
constexpr int32_t kStepFS = 100;
constexpr int32_t kStepZS = 100;
constexpr float kStepKB = 1.0f;
constexpr float kStepKA = 100.0f;

}  // namespace

tFactoryCalibration::tFactoryCalibration(tCANopenDMU& pDMU, IPrompter& pPrompter, const QString& pDataPath)
    : mDMU(pDMU),
      mPrompter(pPrompter),
      mRegisters(pDMU, pPrompter),
      mFamily(RegisterFamilyOf(pDMU.DMUType())),
      mDataPath(pDataPath) {}

tFactoryCalibration::~tFactoryCalibration() = default;

double tFactoryCalibration::TargetSignal(double pBar, double pStartBar, double pEndBar) {
  return std::nearbyint(Interpolate(10000.0, 60000.0, pStartBar, pEndBar, pBar));
}

long double tFactoryCalibration::NewRegister(long double pOld, long double pStep, long double pMeasured,
                                             long double pRaised, long double pTarget) {
  // k = (old - (old + step)) / (measured - raised); d = old - measured k; new = k target + d.
  const long double k = (pOld - (pOld + pStep)) / (pMeasured - pRaised);
  const long double d = pOld - pMeasured * k;
  return k * pTarget + d;
}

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
  mKopfIni = std::make_unique<tCalibrationRecordFile>(
      QDir(mDataPath).filePath(tCalibrationRecordFile::FileName(identifier, date)));

  const QString range = ResourceHandler.getResourceString(138);
  const uint8_t unit = mDMU.PhysicalUnitIndex();
  const int d = mDMU.GetDisplayDigits(unit);
  pTypePlate << range + QString::asprintf("%.*f .. %.*f ", d, mDMU.SpanStart(), d, mDMU.SpanEnd()) +
                    mDMU.PhysicalUnit();
  const int db = mDMU.GetDisplayDigits(kUnitBar);
  pTypePlate << range +
                    QString::asprintf("%.*f .. %.*f bar", db, mDMU.SpanStartInBar(), db, mDMU.SpanEndInBar());
  pTypePlate << CalText::Text(CalText::ManufacturingDate) + date;
  return true;
}

QString tFactoryCalibration::RecordFilePath() const {
  return mKopfIni ? mKopfIni->Path() : QString();
}

void tFactoryCalibration::Stop(int pReasonId) {
  mPrompter.error(CalText::Text(CalText::StepStopped) + CalText::Text(pReasonId));
}

bool tFactoryCalibration::Target(double pBar, uint16_t& pSignal) {
  const double t = TargetSignal(pBar, mDMU.SpanStartInBar(), mDMU.SpanEndInBar());
  if (!(t >= 0.0 && t <= 65535.0)) {
    Stop(CalText::TargetOutOfRange);
    return false;
  }
  pSignal = uint16_t(t);
  return true;
}

bool tFactoryCalibration::Confirm(double pReferenceBar) {
  switch (mActualState) {
    case csWaitForCaliSettings:
      mActualState = csWaitForMBA;
      return true;
    case csWaitForMBA:
      return StepMBA(pReferenceBar);
    case csWaitForMBE:
      return StepMBE(pReferenceBar);
    case csWaitForMBA2:
      return StepMBA2(pReferenceBar);
    case csCalibrationFinished:
      break;
  }
  return false;
}

bool tFactoryCalibration::ReadOldRegisters() {
  if (mFamily == tRegisterFamily::Integer) return mRegisters.ReadZS(mOld_ZS) && mRegisters.ReadFS(mOld_FS);
  return mRegisters.ReadKA(mOld_KA) && mRegisters.ReadKB(mOld_KB);
}

bool tFactoryCalibration::WriteSpan(long double pValue) {
  return WriteRegister(true, pValue);
}

bool tFactoryCalibration::WriteZero(long double pValue) {
  return WriteRegister(false, pValue);
}

bool tFactoryCalibration::WriteRegister(bool pSpan, long double pValue) {
  bool ok = false;
  if (mFamily == tRegisterFamily::Integer) {
    const int32_t limitLow = mDMU.DMUType() == dtM7X ? -32768 : 0;
    const int32_t limitHigh = mDMU.DMUType() == dtM7X ? 32767 : 65535;
    if (!(pValue >= limitLow && pValue <= limitHigh)) {
      Stop(CalText::RegisterOutOfRange);
      return false;
    }
    ok = pSpan ? mRegisters.WriteFS(int32_t(pValue)) : mRegisters.WriteZS(int32_t(pValue));
  } else {
    if (!std::isfinite(float(pValue))) {
      Stop(CalText::RegisterOutOfRange);
      return false;
    }
    ok = pSpan ? mRegisters.WriteKB(float(pValue)) : mRegisters.WriteKA(float(pValue));
  }
  if (!ok) mPrompter.error(CalText::Text(pSpan ? CalText::ProgramFSFailed : CalText::ProgramZSFailed));
  return ok;
}

bool tFactoryCalibration::StepMBA(double pReferenceBar) {
  if (!ReadOldRegisters()) {
    mPrompter.error(CalText::Text(CalText::ReadRegistersFailed));
    return false;
  }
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
  mDoParamRestore = true;

  if (!mRegisters.ReadFieldValue(mSignalBA1)) return false;
  mMBA1 = pReferenceBar;
  if (!Target(mMBA1, mSignalBA1_Soll)) return false;
  const bool integer = mFamily == tRegisterFamily::Integer;
  if (!WriteSpan(integer ? mOld_FS + kStepFS : mOld_KB + kStepKB)) return false;
  if (!mRegisters.ActivateRegisters() || !mRegisters.ReadFieldValue(mSignalBAx)) return false;
  if (!WriteSpan(integer ? mOld_FS : mOld_KB)) return false;
  if (!mRegisters.ActivateRegisters()) return false;
  mActualState = csWaitForMBE;
  return true;
}

bool tFactoryCalibration::StepMBE(double pReferenceBar) {
  if (!mRegisters.ReadFieldValue(mSignalBE1)) return false;
  mMBE1 = pReferenceBar;
  if (!Target(mMBE1, mSignalBE1_Soll)) return false;
  const bool integer = mFamily == tRegisterFamily::Integer;
  if (!WriteSpan(integer ? mOld_FS + kStepFS : mOld_KB + kStepKB)) return false;
  if (!mRegisters.ActivateRegisters() || !mRegisters.ReadFieldValue(mSignalBEx)) return false;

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
  long double value = 0;
  if (integer) {
    value = std::nearbyint(NewRegister(mOld_FS, kStepFS, mSpanne1, mSpanneX, mSpanne1_Soll));
    if (!(value >= INT32_MIN && value <= INT32_MAX)) {
      Stop(CalText::RegisterOutOfRange);
      return false;
    }
    mNew_FS = int32_t(value);
  } else {
    mNew_KB = float(NewRegister(mOld_KB, kStepKB, mSpanne1, mSpanneX, mSpanne1_Soll));
    value = mNew_KB;
  }
  if (!WriteSpan(value)) return false;
  if (!mRegisters.ActivateRegisters() || !mRegisters.ReadFieldValue(mSignalBE2)) return false;
  mActualState = csWaitForMBA2;
  return true;
}

bool tFactoryCalibration::StepMBA2(double pReferenceBar) {
  if (!mRegisters.ReadFieldValue(mSignalBA2)) return false;
  const bool integer = mFamily == tRegisterFamily::Integer;
  if (!WriteZero(integer ? mOld_ZS + kStepZS : mOld_KA + kStepKA)) return false;
  if (!mRegisters.ActivateRegisters() || !mRegisters.ReadFieldValue(mSignalBxTest)) return false;
  const double target = TargetSignal(pReferenceBar, mDMU.SpanStartInBar(), mDMU.SpanEndInBar());
  if (!(target >= INT32_MIN && target <= INT32_MAX)) {
    Stop(CalText::TargetOutOfRange);
    return false;
  }
  if (mSignalBA2 == mSignalBxTest) {
    Stop(CalText::StepNoEffect);
    return false;
  }
  long double value = 0;
  if (integer) {
    value = std::nearbyint(NewRegister(mOld_ZS, kStepZS, mSignalBA2, mSignalBxTest, target));
    if (!(value >= INT32_MIN && value <= INT32_MAX)) {
      Stop(CalText::RegisterOutOfRange);
      return false;
    }
    mNew_ZS = int32_t(value);
  } else {
    mNew_KA = float(NewRegister(mOld_KA, kStepKA, mSignalBA2, mSignalBxTest, target));
    value = mNew_KA;
  }
  if (!WriteZero(value)) return false;
  if (!mRegisters.ActivateRegisters() || !mRegisters.ReadFieldValue(mSignalBA3)) return false;
  mActualState = csCalibrationFinished;
  return true;
}

void tFactoryCalibration::Finish(const QDate& pNext) {
  ResetCustomerAdjustment(mDMU, mPrompter);
  CalibrationDates::Write(mDMU, mPrompter, QDate::currentDate(), pNext);
  QString error;
  if (!mKopfIni->FinishRecord(mIniSectionIndex, mFamily, mNew_ZS, mNew_FS, mNew_KA, mNew_KB, error))
    mPrompter.error(CalText::Text(CalText::RecordFileFailed) + error);
}

bool tFactoryCalibration::Cancel() {
  if (!mDoParamRestore) return true;
  mPrompter.information(CalText::Text(CalText::CancelWriteBack));
  bool ok = false;
  if (mFamily == tRegisterFamily::Integer)
    ok = mRegisters.WriteZS(mOld_ZS) && mRegisters.WriteFS(mOld_FS);
  else if (mFamily == tRegisterFamily::Float)
    ok = mRegisters.WriteKA(mOld_KA) && mRegisters.WriteKB(mOld_KB);
  else
    throw eSendaro(QStringLiteral("Nicht erlaubter DMU-Typ!"));
  if (!ok) {
    mPrompter.error(CalText::Text(CalText::WriteBackFailed));
    return false;
  }
  uint32_t data = 0, err = 0;
  if (IsTXAFamily(mDMU.DMUType())) {
    const uint8_t rc = mDMU.ISE_Reset(data, err);
    if (rc != SDO_OK)
      mPrompter.error(CalText::Text(CalText::IseResetFailed) +
                      mDMU.DecodeErrorMessage(rc, mDMU.LastAnswerData(), err));
    Delay(true, 300);
  }
  const uint32_t rc = mDMU.ResetNode();
  if (rc != 0) mPrompter.error(CalText::Text(CalText::ResetFailed) + tCANopenPEAK::DecodePEAKError(rc));
  Delay(true, 300);
  mDoParamRestore = false;
  return true;
}

int tFactoryCalibration::RecordCount() const {
  return mKopfIni ? mKopfIni->SectionCount() : 0;
}

QString tFactoryCalibration::RecordDate(int pSection) const {
  const QString date = mKopfIni ? mKopfIni->Date(pSection) : QString();
  return date.isEmpty() ? QStringLiteral("----") : date;
}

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
  if (mFamily == tRegisterFamily::Integer) {
    int32_t zs = 0, fs = 0;
    if (!mKopfIni->OldIntegers(pSection, zs, fs, bad)) return refuse();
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
    if (!mRegisters.WriteZS(zs)) return failed("ZS");
    if (!mRegisters.WriteFS(fs)) return failed("FS");
  } else {
    float ka = 0, kb = 0;
    if (!mKopfIni->OldFloats(pSection, ka, kb, bad)) return refuse();
    if (!mRegisters.WriteKA(ka)) return failed("KA");
    if (!mRegisters.WriteKB(kb)) return failed("KB");
  }
  if (!mRegisters.ActivateRegisters()) return false;
  mPrompter.information(CalText::Text(CalText::Restored).arg(pSection));
  return true;
}
