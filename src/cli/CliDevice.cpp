/*
 * Connects the context's device object to the chosen node and turns an unsuccessful or incomplete
 * connect into a CliFailure with its reason.
 */
#include "cli/CliDevice.h"

#include "can/SdoErrorText.h"
#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"

tCANopenDMU& ConnectDevice(CliContext& ctx, bool pComplete) {
  tCANopenDMU& dmu = ctx.dmu();
  const uint8_t node = ctx.options().node;
  uint32_t err = 0;
  if (dmu.Connect(node, err, ctx.prompter())) {
    if (pComplete) RequireCompleteConnect(dmu);
    dmu.ForgetFailedAccess();  // an answer the identification expected (no device name) is no failure
    return dmu;
  }
  // The causes are tried in this order: unknown device type, aborted identification, driver error.
  // Whatever is left is reported as no answer, with SDO_TIMEOUT.
  if (dmu.DMUType() == dtUnknown) throw CliFailure(ResourceHandler.getResourceString(139));
  if (dmu.IdentifyResult() == SDO_ABORT)
    throw CliFailure(SdoErrorText(SDO_ABORT, dmu.IdentifyAbortCode(), 0, node), SDO_ABORT,
                     dmu.IdentifyAbortCode());
  if (err != 0) throw CliFailure(tCANopenPEAK::DecodePEAKError(err), SDO_DRIVER_ERROR, err);
  throw CliFailure(ResourceHandler.getResourceString(140) + QString::number(node), SDO_TIMEOUT);
}

void RequireCompleteConnect(const tCANopenDMU& dmu) {
  if (dmu.ConnectComplete()) return;
  throw CliFailure(ResourceHandler.getResourceString(2931).arg(dmu.FailedConnectSteps()));
}
