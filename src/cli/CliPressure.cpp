// pressure [--unit NAME] [--count K] [--interval MS]

#include <QDateTime>
#include <QJsonObject>
#include <chrono>

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "cli/CliInterrupt.h"
#include "cli/CliMessage.h"
#include "device/DMUTypes.h"
#include "device/DeviceErrorText.h"
#include "device/DeviceInfo.h"

namespace {

int runPressure(CliContext& ctx, QStringList args) {
  int unit = TakeUnitOption(args);
  // --count 0: until SIGINT or SIGTERM.
  const qint64 count = ParseInteger(TakeOption(args, QStringLiteral("--count"), QStringLiteral("1")),
                                    QStringLiteral("--count"), 0, 1000000);
  const qint64 interval = ParseInteger(TakeOption(args, QStringLiteral("--interval"), QStringLiteral("500")),
                                       QStringLiteral("--interval"), 0, 3600000);
  RequireNoMoreArgs(args);

  tCANopenDMU& dmu = ConnectDevice(ctx);
  if (unit < 0) {
    unit = dmu.PhysicalUnitIndex();
  } else if (!dmu.PhysicalUnitIsPressure()) {
    throw CliUsageError(
        QStringLiteral("--unit: the device measures in %1, not a pressure").arg(dmu.PhysicalUnit()));
  }
  // A device that measures a force or a mass shows its values in its own unit.
  const QString shownUnit =
      dmu.PhysicalUnitIsPressure() ? QString::fromLatin1(kPressureUnits[unit].name) : dmu.PhysicalUnit();

  CliInterrupt::setPolled(true);
  // --interval is a period: sample i starts at start + i x interval; one that is late (a slow answer
  // before it) starts at once, and the next ones keep their planned times.
  const auto start = std::chrono::steady_clock::now();
  for (qint64 i = 0; count == 0 || i < count; ++i) {
    if (i > 0 && !CliInterrupt::sleepUntil(start + i * std::chrono::milliseconds(interval))) break;
    if (CliInterrupt::requested()) break;
    double value = 0.0;
    uint32_t err = 0;
    const uint8_t rc = dmu.GetPressureValueInBar(value, err);
    const auto taken = std::chrono::system_clock::now();
    switch (rc) {
      case SDO_OK: {
        dmu.setPressureValueInBar(value);
        const int digits = dmu.GetDisplayDigits(uint8_t(unit));
        const double shown = tCANopenDMU::ConvertBarToUnit(uint8_t(unit), value);
        const QString text = DeviceInfo::FixedText(shown, digits, QLocale::c());
        ctx.result(text + QLatin1Char(' ') + shownUnit,
                   QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                               {QStringLiteral("time"), CliMessage::Time(taken)},
                               {QStringLiteral("value"), shown},
                               {QStringLiteral("unit"), shownUnit},
                               {QStringLiteral("text"), text},
                               // bar is a pressure's: a force or a mass has none
                               {QStringLiteral("bar"),
                                dmu.PhysicalUnitIsPressure() ? QJsonValue(value) : QJsonValue()}});
        break;
      }
      case SDO_ABORT:
        throw CliFailure(tCANopenPEAK::DecodeSDOAbortCode(uint32_t(value)), rc, uint32_t(value));
      case SDO_DRIVER_ERROR:
        throw CliFailure(tCANopenPEAK::DecodePEAKError(err), rc, err);
      default:
        throw CliFailure(DeviceErrorText(rc, 0, err, dmu.mNodeID), rc);
    }
  }
  return CliInterrupt::exitCode();
}

const CliCommandRegistrar reg(
    QStringLiteral("pressure"),
    QStringLiteral("pressure [--unit NAME] [--count K] [--interval MS]   --count 0: until interrupted;\n"
                   "                              --interval is the period (default 500): a sample starts\n"
                   "                              every MS ms, a late answer delays only its own sample"),
    runPressure);

}  // namespace
