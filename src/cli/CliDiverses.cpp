// can send ID [BYTE...] | can status, j1939-service, lanter: the raw tools of the development page
// "Diverses" for scripts.

#include <QJsonArray>
#include <QJsonObject>

#include "can/CanStatusText.h"
#include "can/SdoErrorText.h"
#include "can/SdoValueText.h"
#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"
#include "device/tDiversesPanel.h"
#include "eeprom/tCustomerTest.h"

namespace {

int runCan(CliContext& ctx, QStringList args) {
  if (args.isEmpty()) throw CliUsageError(QStringLiteral("can needs send or status"));
  const QString verb = args.takeFirst();
  if (verb == QLatin1String("status")) {
    RequireNoMoreArgs(args);
    ctx.openAdapter();
    const uint32_t code = ctx.master().Status();
    ctx.result(CanStatusText(code), QJsonObject{{QStringLiteral("status"), qint64(code)},
                                                {QStringLiteral("text"), CanStatusText(code)}});
    return 0;
  }
  if (verb != QLatin1String("send"))
    throw CliUsageError(QStringLiteral("can needs send or status, not \"%1\"").arg(verb));
  if (args.isEmpty() || args.size() > 9)
    throw CliUsageError(QStringLiteral("can send needs ID and 0..8 bytes"));
  const QString id = args.takeFirst();
  const int dlc = int(args.size());
  while (args.size() < 8) args << QStringLiteral("0");
  const uint32_t rc = tDiversesPanel(ctx.dmu()).SendRawFrame(id, dlc, args);
  if (rc != CAN_ERR_OK) throw CliFailure(tCANopenPEAK::DecodePEAKError(rc), SDO_DRIVER_ERROR, rc);
  ctx.result(tCANopenPEAK::DecodePEAKError(rc), QJsonObject{{QStringLiteral("sent"), true}});
  return 0;
}

int runJ1939(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ctx.dmu();
  const tSdoOutcome o = tDiversesPanel(dmu).SwitchJ1939ToServiceMode();
  if (!o.ok())
    throw CliFailure(SdoErrorText(o.result, o.data, o.canErr, dmu.mNodeID), o.result,
                     o.result == SDO_DRIVER_ERROR ? o.canErr : o.data);
  ctx.result(SdoValueLines(o.data).join(QLatin1Char('\n')),
             QJsonObject{{QStringLiteral("node"), dmu.mNodeID}, {QStringLiteral("value"), qint64(o.data)}});
  return 0;
}

int runLanter(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  const QStringList lines = tCustomerTest(ctx.dmu(), ctx.prompter()).Run();
  const bool ok = lines.contains(ResourceHandler.getResourceString(1903));
  ctx.result(
      lines.join(QLatin1Char('\n')),
      QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}});
  return ok ? 0 : 1;
}

const CliCommandRegistrar regCan(
    QStringLiteral("can"),
    QStringLiteral("can send ID [BYTE...]         one standard frame, ID and bytes hex\n"
                   "can status                   the adapter status"),
    runCan);
const CliCommandRegistrar regJ1939(
    QStringLiteral("j1939-service"),
    QStringLiteral("j1939-service                 switches a J1939 device to its "
                   "CANopen service mode"),
    runJ1939);
const CliCommandRegistrar regLanter(
    QStringLiteral("lanter"),
    QStringLiteral("lanter                        the customer test \"Lanter\"; "
                   "exit status 1 when the cells are not set"),
    runLanter);

}  // namespace
