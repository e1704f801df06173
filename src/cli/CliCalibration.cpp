// offset [VALUE] [--unit NAME] [--no-store] | zero [--no-store] | dates [--last DATE --next DATE] |
// adjust-reset: the customer adjustment, with the same core code as the "Adjustment" tab.

#include <QJsonObject>
#include <QLocale>
#include <cmath>

#include "calibration/CalibrationDates.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/CustomerAdjustmentReset.h"
#include "calibration/InputOffset.h"
#include "cli/CliCalibrationPrompter.h"
#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "device/DMUTypes.h"
#include "device/DeviceInfo.h"

namespace {

// Ends a command whose core step failed: its messages become the failure text, the device access that
// failed gives its codes.
[[noreturn]] void Fail(const CliCalibrationPrompter& prompter, const tCANopenDMU& dmu) {
  // A step can fail without having left a message; text 153 then stands in, so that the failure
  // text is not empty.
  throw CliFailure::OfStep(
      prompter.errors().isEmpty() ? ResourceHandler.getResourceString(153) : prompter.errorText(), dmu);
}

// The TX-A V1 has no adjustment objects: text 47, as the window says at its connect.
void RequireAdjustable(const tCANopenDMU& dmu) {
  if (dmu.DMUType() == dtTXAV1) throw CliFailure(ResourceHandler.getResourceString(47));
}

// Failed has to be handled before this call: whatever is not Stored reads as discarded here.
QString StoreText(InputOffset::tOutcome outcome) {
  return CalText::Text(outcome == InputOffset::tOutcome::Stored ? CalText::ChangesStored
                                                                : CalText::ChangesDiscarded);
}

// Reads the offset without VALUE and writes it with one. The arguments are checked completely
// before ConnectDevice, so a usage error ends the command before the device is contacted.
int runOffset(CliContext& ctx, QStringList args) {
  int unit = TakeUnitOption(args);
  const bool store = !TakeFlag(args, QStringLiteral("--no-store"));
  QString valueText;
  // Runs after the options are taken out, so VALUE may stand before or after them. "-5" has a
  // single dash and counts as a value, while "--foo" stays in args for RequireNoMoreArgs to
  // refuse.
  if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--"))) valueText = args.takeFirst();
  RequireNoMoreArgs(args);
  double value = 0.0;
  if (!valueText.isEmpty()) {
    bool ok = false;
    // A decimal comma is accepted as a point, whatever the system's locale: "0,5" gives 0.5. There
    // are no thousands separators, so "1,000" is 1.
    value = QLocale::c().toDouble(QString(valueText).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    // The conversion also accepts "inf" and "nan", which must not reach the device as an offset.
    if (!ok || !std::isfinite(value))
      throw CliUsageError(QStringLiteral("VALUE must be a number, not \"%1\"").arg(valueText));
  }
  tCANopenDMU& dmu = ConnectDevice(ctx);
  RequireAdjustable(dmu);
  // TakeUnitOption gave -1 when --unit is absent. The device's own unit can be asked for only now
  // that it is connected; if that is not a pressure unit, bar is used.
  if (unit < 0) unit = dmu.PhysicalUnitIsPressure() ? dmu.PhysicalUnitIndex() : kUnitBar;
  const QString unitName = QString::fromLatin1(kPressureUnits[unit].name);
  // --no-store acts through the prompter: it answers Cancel to a confirmation question that offers
  // it.
  CliCalibrationPrompter prompter(store);
  // The text decides, not the number: "offset 0" writes a zero, while "offset" alone reads.
  if (valueText.isEmpty()) {
    double offset = 0.0;
    if (!InputOffset::Read(dmu, prompter, uint8_t(unit), offset)) Fail(prompter, dmu);
    // The text is formatted to the display digits of the unit; the "value" field below carries the
    // number as it was read.
    const QString text = DeviceInfo::FixedText(offset, dmu.GetDisplayDigits(uint8_t(unit)), QLocale::c());
    ctx.result(text + QLatin1Char(' ') + unitName, QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                                                               {QStringLiteral("value"), offset},
                                                               {QStringLiteral("unit"), unitName},
                                                               {QStringLiteral("text"), text}});
    return 0;
  }
  // Leaving the value unstored is a success as well: the exit code is 0, and the "stored" field
  // tells a script which of the two happened.
  const InputOffset::tOutcome outcome = InputOffset::Write(dmu, prompter, value, uint8_t(unit));
  if (outcome == InputOffset::tOutcome::Failed) Fail(prompter, dmu);
  ctx.result(CalText::Text(CalText::OffsetWritten) + QLatin1Char(' ') + StoreText(outcome),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("value"), value},
                         {QStringLiteral("unit"), unitName},
                         {QStringLiteral("stored"), outcome == InputOffset::tOutcome::Stored}});
  return 0;
}

// Works like the write branch of runOffset, but takes no value or unit: Autozero gets just the
// device and the prompter, which again carries the answer to the store question.
int runZero(CliContext& ctx, QStringList args) {
  const bool store = !TakeFlag(args, QStringLiteral("--no-store"));
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ConnectDevice(ctx);
  RequireAdjustable(dmu);
  CliCalibrationPrompter prompter(store);
  const InputOffset::tOutcome outcome = InputOffset::Autozero(dmu, prompter);
  if (outcome == InputOffset::tOutcome::Failed) Fail(prompter, dmu);
  ctx.result(CalText::Text(CalText::AutozeroDone) + QLatin1Char(' ') + StoreText(outcome),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("stored"), outcome == InputOffset::tOutcome::Stored}});
  return 0;
}

QDate ParseDate(const QString& text, const QString& option) {
  // The formats are tried in turn, so "2030-04-05" and "05.04.2030" both give 5 April. A day that
  // does not exist, such as 30 February, is invalid in both and ends as a usage error.
  for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")}) {
    const QDate d = QDate::fromString(text, format);
    if (d.isValid()) return d;
  }
  throw CliUsageError(
      QStringLiteral("%1 must be a date YYYY-MM-DD or DD.MM.YYYY, not \"%2\"").arg(option, text));
}

// The dates as the device holds them; after a write (pWritten) the result says "ok" as well.
void PrintDates(CliContext& ctx, tCANopenDMU& dmu, CliCalibrationPrompter& prompter, bool pWritten) {
  QDate last, next;
  const bool ok = CalibrationDates::Read(dmu, prompter, last, next);
  // On a failed read the command ends here, before any result is printed, so no invalid date gets
  // into the output.
  if (!ok) Fail(prompter, dmu);
  const QString iso = QStringLiteral("yyyy-MM-dd");
  QString text = ResourceHandler.getResourceString(64) + QLatin1Char(' ') + last.toString(iso);
  QJsonObject fields{{QStringLiteral("node"), dmu.mNodeID}, {QStringLiteral("last"), last.toString(iso)}};
  // A device type without a next date gets neither the text column nor the "next" field; a script
  // has to expect the field to be absent.
  if (CalibrationDates::HasNextDate(dmu.DMUType())) {
    text += QLatin1Char('\t') + ResourceHandler.getResourceString(65) + QLatin1Char(' ') + next.toString(iso);
    fields.insert(QStringLiteral("next"), next.toString(iso));
  }
  fields.insert(QStringLiteral("day"), CalibrationDates::HasDay(dmu.DMUType()));
  if (pWritten) fields.insert(QStringLiteral("ok"), true);
  ctx.result(text, fields);
}

int runDates(CliContext& ctx, QStringList args) {
  const QString lastText = TakeOption(args, QStringLiteral("--last"));
  const QString nextText = TakeOption(args, QStringLiteral("--next"));
  RequireNoMoreArgs(args);
  // True when exactly one of the two is given; both or neither pass.
  if (lastText.isEmpty() != nextText.isEmpty())
    throw CliUsageError(QStringLiteral("--last and --next go together"));
  QDate last, next;
  if (!lastText.isEmpty()) {
    last = ParseDate(lastText, QStringLiteral("--last"));
    next = ParseDate(nextText, QStringLiteral("--next"));
  }
  tCANopenDMU& dmu = ConnectDevice(ctx);
  // The device type is known only after connecting, so this check cannot join the ones above, but
  // it still comes before the first date is read or written.
  if (!CalibrationDates::Supported(dmu.DMUType())) throw CliFailure(QStringLiteral("Unknown DMU-Type!"));
  // A valid last means "write": ParseDate returns valid dates or throws, and the two options come
  // together, so next is valid too.
  if (last.isValid()) {
    // A year the device cannot hold would be stored as another one: a wrong command line.
    QString problem = CalibrationDates::YearProblem(dmu.DMUType(), last);
    // The year of next matters only where the device type has that date, and a problem already
    // found with last is kept.
    if (problem.isEmpty() && CalibrationDates::HasNextDate(dmu.DMUType()))
      problem = CalibrationDates::YearProblem(dmu.DMUType(), next);
    if (!problem.isEmpty()) throw CliUsageError(problem);
  }
  CliCalibrationPrompter prompter;
  if (last.isValid()) {
    if (!CalibrationDates::Write(dmu, prompter, last, next)) Fail(prompter, dmu);
    // This also empties the list, so if the read back in PrintDates fails, its failure text holds
    // none of the messages from the write.
    prompter.flushErrors();  // an access code refused before writes that all succeeded
    dmu.ForgetFailedAccess();
  }
  // Reads from the device in both cases, so after a write the output shows what it holds and not
  // what was typed.
  PrintDates(ctx, dmu, prompter, last.isValid());
  return 0;
}

int runAdjustReset(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ConnectDevice(ctx);
  CliCalibrationPrompter prompter;
  // The prompter has collected the messages of a failed reset, and Fail turns them into the
  // failure text; the result below is printed only on success.
  if (!ResetCustomerAdjustmentNow(dmu, prompter)) Fail(prompter, dmu);
  ctx.result(CalText::Text(CalText::AdjustmentReset),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID}, {QStringLiteral("ok"), true}});
  return 0;
}

// These four objects exist for their constructors, which add the commands to the registry during
// static initialisation. Nothing else here refers to the run functions.
const CliCommandRegistrar regOffset(
    QStringLiteral("offset"),
    QStringLiteral("offset [VALUE] [--unit NAME] [--no-store]   read the input offset, or write it, store it "
                   "(unless --no-store) and reset"),
    runOffset);
const CliCommandRegistrar regZero(
    QStringLiteral("zero"),
    QStringLiteral("zero [--no-store]              autozero: the applied pressure becomes the range start"),
    runZero);
const CliCommandRegistrar regDates(
    QStringLiteral("dates"),
    QStringLiteral("dates [--last DATE --next DATE]   read, or write and read back, the calibration dates"),
    runDates);
const CliCommandRegistrar regAdjustReset(
    QStringLiteral("adjust-reset"),
    QStringLiteral(
        "adjust-reset                  make the customer adjustment neutral (offset 0, scaling = range) and "
        "reset the node"),
    runAdjustReset);

}  // namespace
