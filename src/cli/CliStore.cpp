// store | restore: parameter storage of the device

#include <QJsonObject>

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"

namespace {

// Success and failure texts: store 146 / 147, restore 148 / 149.
int runStorage(CliContext& ctx, const QStringList& args, bool store) {
  RequireNoMoreArgs(args);
  // The device type decides how the signature is written (only an M-7* gets its size), so the node is
  // connected first, as the window stores only for a connected node.
  tCANopenDMU& dmu = ConnectDevice(ctx);
  uint32_t err = 0;
  const uint8_t rc = store ? dmu.StoreParameters(err) : dmu.RestoreParameters(err);
  if (rc != SDO_OK)
    throw CliFailure(ResourceHandler.getResourceString(store ? 147 : 149) + QLatin1Char('\n') +
                         dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err),
                     rc, rc == SDO_DRIVER_ERROR ? err : dmu.LastAnswerData());
  const QString text = ResourceHandler.getResourceString(store ? 146 : 148);
  ctx.result(text, QJsonObject{{QStringLiteral("node"), dmu.mNodeID},
                               {QStringLiteral("ok"), true},
                               {QStringLiteral("text"), text}});
  return 0;
}

const CliCommandRegistrar regStore(
    QStringLiteral("store"), QStringLiteral("store                         store the device parameters"),
    [](CliContext& ctx, QStringList args) { return runStorage(ctx, args, true); });
const CliCommandRegistrar regRestore(
    QStringLiteral("restore"), QStringLiteral("restore                       restore the default parameters"),
    [](CliContext& ctx, QStringList args) { return runStorage(ctx, args, false); });

}  // namespace
