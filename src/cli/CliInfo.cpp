// info: the device information lines of a connect

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/DeviceInfo.h"

namespace {

int runInfo(CliContext& ctx, QStringList args) {
  RequireNoMoreArgs(args);
  tCANopenDMU& dmu = ConnectDevice(ctx);
  const QStringList lines = DeviceInfo::Lines(dmu, QLocale::c());
  for (int i = 0; i < lines.size(); ++i) {
    ctx.out() << lines.at(i) << '\n';
    // A first-generation TX-A is told apart right after the found line, as in the window.
    if (i == 0 && dmu.DMUType() == dtTXAV1) {
      ctx.out().flush();
      ctx.prompter().information(ResourceHandler.getResourceString(47));
    }
  }
  return 0;
}

const CliCommandRegistrar reg(QStringLiteral("info"),
                              QStringLiteral("info                          the device information lines"),
                              runInfo);

}  // namespace
