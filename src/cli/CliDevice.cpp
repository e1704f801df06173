#include "cli/CliDevice.h"

#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"

tCANopenDMU& ConnectDevice(CliContext& ctx) {
  tCANopenDMU& dmu = ctx.dmu();
  const uint8_t node = ctx.options().node;
  uint32_t err = 0;
  if (dmu.Connect(node, err, ctx.prompter())) return dmu;
  if (dmu.DMUType() == dtUnknown) throw CliFailure(ResourceHandler.getResourceString(139));
  if (err != 0) throw CliFailure(tCANopenPEAK::DecodePEAKError(err), SDO_DRIVER_ERROR, err);
  throw CliFailure(ResourceHandler.getResourceString(140) + QString::number(node), SDO_TIMEOUT);
}
