// scale --low APPLIED:REFERENCE --high APPLIED:REFERENCE [--unit NAME] [--wait MS] [--cycle MONTHS]:
// the customer's two-point scaling of --node without questions, for a pressure controller driven by a
// script. For each point the command waits until the transmitter reads about APPLIED and holds it, then
// sends REFERENCE (the pressure actually applied, as the reference shows it) as the scaling point; at the
// end the calibration dates are written, the parameters stored and the device reset.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

#include "calibration/CalibrationLock.h"
#include "calibration/CalibrationTexts.h"
#include "calibration/InputScaling.h"
#include "calibration/WriteSafetyTexts.h"
#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "cli/CliInterrupt.h"
#include "cli/CliSignalGuard.h"
#include "cli/CliStepPrompter.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"

namespace {

struct Point {
  double applied = 0, reference = 0;
};

// A signal came while the command waited for a pressure.
struct Interrupted {};

double Number(const QString& text, const QString& option) {
  bool ok = false;
  const double v = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
  if (!ok || !std::isfinite(v))
    throw CliUsageError(
        QStringLiteral("%1 must be APPLIED:REFERENCE, two numbers, not \"%2\"").arg(option, text));
  return v;
}

Point PointOption(QStringList& args, const QString& option) {
  const QString text = TakeOption(args, option);
  if (text.isEmpty()) throw CliUsageError(QStringLiteral("%1 APPLIED:REFERENCE is needed").arg(option));
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2)
    throw CliUsageError(
        QStringLiteral("%1 must be APPLIED:REFERENCE, two numbers, not \"%2\"").arg(option, text));
  return {Number(parts[0], option), Number(parts[1], option)};
}

// Waits until the transmitter reads within 10 % of the range of pApplied (in pUnit) and two readings
// 100 ms apart differ by less than 0.1 % of the range. False with the last reading when pWaitMs passed.
bool WaitForPressure(tCANopenDMU& dmu, double pApplied, uint8_t pUnit, int pWaitMs, double& pRead) {
  const double range = std::fabs(tCANopenDMU::ConvertBarToUnit(pUnit, dmu.SpanEndInBar()) -
                                 tCANopenDMU::ConvertBarToUnit(pUnit, dmu.SpanStartInBar()));
  QElapsedTimer waited;
  waited.start();
  double previous = NAN;
  for (;;) {
    if (CliSignalGuard::stopped()) throw Interrupted{};
    double bar = 0;
    uint32_t err = 0;
    const uint8_t rc = dmu.GetPressureValueInBar(bar, err);
    if (CliSignalGuard::stopped()) throw Interrupted{};
    if (rc != SDO_OK)
      throw CliFailure(dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err), rc,
                       rc == SDO_ABORT ? dmu.LastAnswerData() : err);
    pRead = tCANopenDMU::ConvertBarToUnit(pUnit, bar);
    const bool near = std::fabs(pRead - pApplied) <= 0.1 * range;
    if (near && std::fabs(pRead - previous) < 0.001 * range) return true;
    previous = pRead;
    if (waited.elapsed() >= pWaitMs) return false;
    if (!CliInterrupt::sleepFor(std::chrono::milliseconds(100))) throw Interrupted{};
  }
}

int runScale(CliContext& ctx, QStringList args) {
  const Point low = PointOption(args, QStringLiteral("--low"));
  const Point high = PointOption(args, QStringLiteral("--high"));
  int unit = TakeUnitOption(args);
  const QString waitText = TakeOption(args, QStringLiteral("--wait"));
  const QString cycleText = TakeOption(args, QStringLiteral("--cycle"));
  RequireNoMoreArgs(args);
  const int waitMs =
      waitText.isEmpty() ? 60000 : int(ParseInteger(waitText, QStringLiteral("--wait"), 0, 3600000));
  const int cycle = cycleText.isEmpty() ? 12 : int(ParseInteger(cycleText, QStringLiteral("--cycle"), 1, 60));

  // One calibration of a node at a time, as with calibrate: the lock beside the record files, taken before
  // the first request so that a running calibration is not disturbed.
  tCalibrationLock lock;
  QString reason;
  const QString folder = QFileInfo(CliContext::DesktopSettingsFile()).absolutePath();
  if (!lock.TakeOrSay(folder, ctx.options().channel, ctx.options().node, reason)) throw CliFailure(reason);
  tCANopenDMU& dmu = ConnectDevice(ctx);
  const tDMUType type = dmu.DMUType();
  // The types with scaling points (text 47, as the window says at its connect, for the others).
  if (type == dtTXAV1 || (!IsTXAFamily(type) && !IsTXBFamily(type) && type != dtM7X))
    throw CliFailure(ResourceHandler.getResourceString(47));
  if (unit < 0) unit = dmu.PhysicalUnitIsPressure() ? dmu.PhysicalUnitIndex() : kUnitBar;
  const QString name = QString::fromUtf8(kPressureUnits[unit].name);
  const int digits = dmu.GetDisplayDigits(uint8_t(unit));
  auto text = [&](double v) {
    return DeviceInfo::FixedText(v, digits, QLocale::c()) + QLatin1Char(' ') + name;
  };

  CliStepPrompter prompter(ctx.options().json);
  prompter.setLiveErrors(true);
  // A signal discards the points sent as the failure path does: by a reset.
  const CliSignalGuard guard(CalText::Text(CalText::WaitingScalingReset));
  auto interrupted = [&] {
    prompter.setLiveErrors(false);
    InputScaling::Cancel(dmu, prompter);
    prompter.note(CalText::Text(CalText::InterruptedScaling));
    return CliInterrupt::exitCode();
  };
  const Point points[] = {low, high};
  for (int i = 0; i < 2; ++i) {
    const Point& p = points[i];
    prompter.ask(CalText::Text(CalText::WaitForPressure).arg(text(p.applied)).arg(i + 1),
                 QJsonObject{{QStringLiteral("wait"), QStringLiteral("pressure")},
                             {QStringLiteral("node"), ctx.options().node},
                             {QStringLiteral("point"), i + 1},
                             {QStringLiteral("of"), 2},
                             {QStringLiteral("apply"), p.applied},
                             {QStringLiteral("unit"), name}});
    double read = 0;
    bool sent = false;
    try {
      if (!WaitForPressure(dmu, p.applied, uint8_t(unit), waitMs, read))
        prompter.error(CalText::Text(CalText::PressureNotReached).arg(text(p.applied), text(read)));
      else
        sent = i == 0 ? InputScaling::SendPoint1(dmu, prompter, p.reference, uint8_t(unit))
                      : InputScaling::SendPoint2(dmu, prompter, p.reference, uint8_t(unit));
    } catch (const Interrupted&) {
      return interrupted();
    } catch (...) {
      if (CliSignalGuard::stopped()) return interrupted();
      InputScaling::Cancel(dmu, prompter);  // the reset discards a point sent already
      throw;
    }
    if (CliSignalGuard::stopped()) return interrupted();
    if (!sent) {
      InputScaling::Cancel(dmu, prompter);  // information 126 and the reset
      throw CliFailure::OfStep(CalText::Text(CalText::ChangesDiscarded), dmu);
    }
    prompter.note(CalText::Text(CalText::PointSent).arg(i + 1).arg(text(p.reference)));
  }
  prompter.setLiveErrors(false);
  const int errors = prompter.errorCount();
  dmu.ForgetFailedAccess();
  // Runs to its end, also at a signal: the dates, the store and the reset.
  InputScaling::Finish(dmu, prompter, QDate::currentDate(), QDate::currentDate().addMonths(cycle));
  if (prompter.errorCount() > errors) throw CliFailure::OfStep(prompter.errorsFrom(errors), dmu);
  ctx.result(CalText::Text(CalText::ChangesStored), QJsonObject{{QStringLiteral("node"), ctx.options().node},
                                                                {QStringLiteral("ok"), true},
                                                                {QStringLiteral("scaled"), true},
                                                                {QStringLiteral("unit"), name},
                                                                {QStringLiteral("low"), low.reference},
                                                                {QStringLiteral("high"), high.reference}});
  return CliSignalGuard::stopped() ? CliInterrupt::exitCode() : 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("scale"),
    QStringLiteral("scale --low APPLIED:REFERENCE --high APPLIED:REFERENCE [--unit NAME] [--wait MS] "
                   "[--cycle MONTHS]\n"
                   "                              customer two-point scaling: at each point waits for the "
                   "transmitter to read APPLIED, sends REFERENCE; stores and resets"),
    runScale);

}  // namespace
