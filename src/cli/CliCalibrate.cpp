// calibrate [--unit NAME] [--cycle MONTHS] | calibrate --restore [N]: the factory calibration of --node
// for production lines, with the references read from standard input, and the restore of a recorded run.

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

#include "calibration/CalibrationLock.h"
#include "calibration/CalibrationPlausibility.h"
#include "calibration/CalibrationRecordFile.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/FactoryCalibration.h"
#include "calibration/WriteSafetyTexts.h"
#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "cli/CliInterrupt.h"
#include "cli/CliRecordDate.h"
#include "cli/CliSignalGuard.h"
#include "cli/CliStepPrompter.h"
#include "common/tPathes.h"
#include "device/DeviceInfo.h"

namespace {

// The record files live where the desktop program keeps them, beside its settings file.
QString RecordFolder() {
  const QString folder = QFileInfo(CliContext::DesktopSettingsFile()).absolutePath();
  tPathes::ForceDataDir(folder);
  return folder;
}

// A run's registers for --json: the record file's texts as numbers.
QJsonObject RunFields(const tCalibrationRecordFile::tRun& run, int node) {
  QJsonObject o{{QStringLiteral("node"), node},
                {QStringLiteral("run"), run.number},
                {QStringLiteral("date"), CliRecordDate::Json(run.date)},
                {QStringLiteral("state"), run.finished          ? QStringLiteral("finished")
                                          : run.writeBackFailed ? QStringLiteral("writeBackFailed")
                                                                : QStringLiteral("cancelled")}};
  for (const auto& reg : run.newRegisters) {
    double v = 0;
    const QString key = QStringLiteral("new") + reg.first.mid(3);
    o.insert(key, tCalibrationRecordFile::ParseNumber(reg.second, v) ? QJsonValue(v) : QJsonValue());
  }
  return o;
}

// One calibration of a node at a time: a second run on the channel and node ends here, before it reads
// or writes anything.
void LockNode(tCalibrationLock& lock, const CliContext& ctx) {
  QString reason;
  if (!lock.TakeOrSay(RecordFolder(), ctx.options().channel, ctx.options().node, reason))
    throw CliFailure(reason);
}

// Opens the procedure on the connected device; a device it cannot serve ends the command.
void Open(tFactoryCalibration& fc, CliStepPrompter& prompter, const tCANopenDMU& dmu, bool showPlate) {
  QStringList plate;
  if (!fc.Open(plate)) throw CliFailure::OfStep(prompter.errorsFrom(0), dmu);
  if (showPlate)
    for (const QString& line : plate) prompter.note(line);
}

int runRestore(CliContext& ctx, QStringList args) {
  QString runText;
  const qsizetype i = args.indexOf(QStringLiteral("--restore"));
  args.removeAt(i);
  if (i < args.size() && !args.at(i).startsWith(QLatin1String("--"))) runText = args.takeAt(i);
  RequireNoMoreArgs(args);
  const int run =
      runText.isEmpty() ? 0 : int(ParseInteger(runText, QStringLiteral("--restore"), 1, INT32_MAX));
  const int node = ctx.options().node;
  tCalibrationLock lock;
  if (run != 0) LockNode(lock, ctx);  // before the first request: a running calibration is not disturbed
  tCANopenDMU& dmu = ConnectDevice(ctx);
  CliStepPrompter prompter(ctx.options().json);
  tFactoryCalibration fc(dmu, prompter, RecordFolder());
  Open(fc, prompter, dmu, false);
  if (run == 0) {
    const QList<int> runs = fc.RecordRuns();
    if (runs.isEmpty()) prompter.note(CalText::Text(CalText::NoRecords));
    const tCalibrationRecordFile record(fc.RecordFilePath());
    const QString beyond = record.BeyondBound();
    if (!beyond.isEmpty())
      prompter.message(IPrompter::Kind::Warning, record.DamagedText(beyond), IPrompter::Ok, {});
    for (int r : runs)
      ctx.result(QStringLiteral("%1 : %2").arg(r).arg(fc.RecordSummary(r)), RunFields(record.Run(r), node));
    return 0;
  }
  // The pair is written whole once begun; a signal before that writes nothing.
  const CliSignalGuard guard(CalText::Text(CalText::WaitingWrites));
  prompter.note(CalText::Text(CalText::RestoreWriting).arg(run));
  dmu.ForgetFailedAccess();
  const bool restored = fc.Restore(run);
  if (CliSignalGuard::stopped()) {
    prompter.note(restored ? CalText::Text(CalText::InterruptedRestore).arg(run)
                           : CalText::Text(CalText::InterruptedNothingWritten));
    return CliInterrupt::exitCode();
  }
  if (!restored) throw CliFailure::OfStep(prompter.errorsFrom(0), dmu);
  ctx.jsonResult(QJsonObject{
      {QStringLiteral("node"), node}, {QStringLiteral("ok"), true}, {QStringLiteral("restored"), run}});
  return 0;
}

// The registers of a finished run: "NewKA=... NewKB=..." for people, numbers for --json.
void PrintResult(CliContext& ctx, const tFactoryCalibration& fc) {
  const bool integer = fc.Family() == tRegisterFamily::Integer;
  const QString zero = integer ? QStringLiteral("ZS") : QStringLiteral("KA");
  const QString span = integer ? QStringLiteral("FS") : QStringLiteral("KB");
  auto text = [&](double v) {
    return integer ? QString::number(qint64(v)) : tCalibrationRecordFile::FloatText(float(v), QLocale::c());
  };
  const double oldZero = integer ? fc.mOld_ZS : fc.mOld_KA, oldSpan = integer ? fc.mOld_FS : fc.mOld_KB;
  const double newZero = integer ? fc.mNew_ZS : fc.mNew_KA, newSpan = integer ? fc.mNew_FS : fc.mNew_KB;
  ctx.result(QStringLiteral("New%1=%2\tNew%3=%4").arg(zero, text(newZero), span, text(newSpan)),
             QJsonObject{{QStringLiteral("node"), ctx.options().node},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("run"), fc.mIniSectionIndex},
                         {QStringLiteral("old") + zero, oldZero},
                         {QStringLiteral("old") + span, oldSpan},
                         {QStringLiteral("new") + zero, newZero},
                         {QStringLiteral("new") + span, newSpan}});
}

// Cancels the run: the registers found at the start go back. Ends the command with a failure, or at a
// signal with 128 + the signal.
int CancelRun(tFactoryCalibration& fc, CliStepPrompter& prompter, tCANopenDMU& dmu) {
  prompter.setLiveErrors(false);  // the failure text says it
  dmu.ForgetFailedAccess();
  const bool failed = fc.Cancel() == tFactoryCalibration::tCancelResult::WriteBackFailed;
  const QString warning =
      failed ? CalText::Text(CalText::WriteBackFailed) + QLatin1Char('\n') + fc.WriteBackWarning()
             : QString();
  if (CliSignalGuard::stopped()) {
    if (failed)
      prompter.message(IPrompter::Kind::Warning, warning, IPrompter::Ok, {});
    else
      prompter.note(CalText::Text(CalText::InterruptedCalibration));
    return CliInterrupt::exitCode();
  }
  if (failed) throw CliFailure::OfStep(warning, dmu);
  throw CliFailure(CalText::Text(CalText::CalibrationCancelled));
}

// The three steps, each answered by one line of standard input. False when the run is to be cancelled.
bool RunSteps(CliContext& ctx, tFactoryCalibration& fc, CliStepPrompter& prompter, tCANopenDMU& dmu,
              uint8_t unit) {
  const QString unitName = QString::fromUtf8(kPressureUnits[unit].name);
  const int digits = dmu.GetDisplayDigits(unit);
  prompter.note(CalText::Text(CalText::StepAnswers).arg(unitName));
  while (fc.State() != tFactoryCalibration::csCalibrationFinished) {
    const double suggested = tCANopenDMU::ConvertBarToUnit(unit, fc.SuggestedBar());
    const QString apply =
        DeviceInfo::FixedText(suggested, digits, QLocale::c()) + QLatin1Char(' ') + unitName;
    prompter.ask(CalText::Text(CalText::ApplyStep).arg(apply).arg(fc.Step()),
                 QJsonObject{{QStringLiteral("prompt"), QStringLiteral("reference")},
                             {QStringLiteral("node"), ctx.options().node},
                             {QStringLiteral("step"), fc.Step()},
                             {QStringLiteral("of"), 3},
                             {QStringLiteral("apply"), suggested},
                             {QStringLiteral("unit"), unitName}});
    QString line;
    if (!prompter.readLine(line)) {
      if (!CliSignalGuard::stopped()) prompter.note(CalText::Text(CalText::InputEnded));
      return false;
    }
    line = line.trimmed();
    if (line == QLatin1String("cancel")) return false;
    if (line == QLatin1String("repeat")) {
      fc.Repeat();
      continue;
    }
    double value = suggested;
    if (!line.isEmpty()) {
      bool ok = false;
      value = QLocale::c().toDouble(QString(line).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
      if (!ok || !std::isfinite(value)) {
        prompter.error(CalText::Text(CalText::UnknownAnswer).arg(line));
        continue;
      }
    }
    // Far from the suggestion: a question; anything but yes (or --yes) asks for the reference again.
    if (!CalibrationPlausibility::ConfirmReference(dmu, prompter, value, unit, fc.SuggestedBar())) continue;
    if (CliSignalGuard::stopped()) return false;
    prompter.note(CalText::Text(CalText::StepMeasuring).arg(fc.Step()));
    fc.Confirm(tCANopenDMU::ConvertUnitToBar(unit, value));  // a step that stops is asked for again
    if (CliSignalGuard::stopped()) return false;
  }
  return true;
}

int runCalibrate(CliContext& ctx, QStringList args) {
  if (args.contains(QStringLiteral("--restore"))) return runRestore(ctx, args);
  int unit = TakeUnitOption(args);
  const QString cycleText = TakeOption(args, QStringLiteral("--cycle"));
  const bool yes = TakeFlag(args, QStringLiteral("--yes"));
  RequireNoMoreArgs(args);
  const int cycle = cycleText.isEmpty() ? 12 : int(ParseInteger(cycleText, QStringLiteral("--cycle"), 1, 60));
  tCalibrationLock lock;
  LockNode(lock, ctx);  // before the first request: a running calibration is not disturbed
  tCANopenDMU& dmu = ConnectDevice(ctx);
  if (unit < 0) unit = dmu.PhysicalUnitIsPressure() ? dmu.PhysicalUnitIndex() : kUnitBar;
  CliStepPrompter prompter(ctx.options().json, yes);
  prompter.setPromptFields(QJsonObject{{QStringLiteral("node"), ctx.options().node}});
  tFactoryCalibration fc(dmu, prompter, RecordFolder());
  Open(fc, prompter, dmu, true);
  fc.Confirm(0.0);  // the settings: the calibration cycle comes from --cycle
  // From here a signal ends the run as a cancel does; a third one leaves the write-back undone.
  const CliSignalGuard guard(CalText::Text(CalText::WaitingWriteBack), [&fc] { return fc.NoteAbandoned(); });
  prompter.setLiveErrors(true);
  bool finished = false;
  try {
    finished = RunSteps(ctx, fc, prompter, dmu, uint8_t(unit));
  } catch (...) {
    // Whatever ends a step unexpectedly, the transmitter gets its registers back.
    if (CliSignalGuard::stopped()) return CancelRun(fc, prompter, dmu);
    prompter.setLiveErrors(false);
    fc.Cancel();
    throw;
  }
  if (!finished) return CancelRun(fc, prompter, dmu);
  prompter.setLiveErrors(false);
  const int errors = prompter.errorCount();
  dmu.ForgetFailedAccess();
  fc.Finish(QDate::currentDate().addMonths(cycle));  // runs to its end, also at a signal
  PrintResult(ctx, fc);
  if (CliSignalGuard::stopped()) {
    prompter.note(CalText::Text(CalText::InterruptedFinish));
    return CliInterrupt::exitCode();
  }
  // The registers are in, but the adjustment reset, the dates, the record or the reset failed.
  if (prompter.errorCount() > errors) throw CliFailure::OfStep(prompter.errorsFrom(errors), dmu);
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("calibrate"),
    QStringLiteral(
        "calibrate [--unit NAME] [--cycle MONTHS] [--yes]   factory calibration of --node: references "
        "from standard input, one line per step; a reference far from the suggestion is asked about "
        "(yes measures), --yes answers that for scripts\n"
        "calibrate --restore [N]       list the recorded runs, or write run N's old registers back"),
    runCalibrate);

}  // namespace
