// store | restore: parameter storage of the device

#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"

namespace {

// Success and failure texts: store 146 / 147, restore 148 / 149.
int runStorage(CliContext& ctx, const QStringList& args, bool store) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ctx.dmu();
  uint32_t err = 0;
  const uint8_t rc = store ? dmu.StoreParameters(err) : dmu.RestoreParameters(err);
  if (rc != SDO_OK)
    throw CliFailure(ResourceHandler.getResourceString(store ? 147 : 149) + QLatin1Char('\n') +
                     dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err));
  ctx.out() << ResourceHandler.getResourceString(store ? 146 : 148) << '\n';
  return 0;
}

const CliCommandRegistrar regStore(
    QStringLiteral("store"), QStringLiteral("store                         store the device parameters"),
    [](CliContext& ctx, QStringList args) { return runStorage(ctx, args, true); });
const CliCommandRegistrar regRestore(
    QStringLiteral("restore"), QStringLiteral("restore                       restore the default parameters"),
    [](CliContext& ctx, QStringList args) { return runStorage(ctx, args, false); });

}  // namespace
