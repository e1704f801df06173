#pragma once

#include "cli/CliContext.h"

// Connects the device object to --node as the connect command of the main window does; a node that is
// absent, not supported or not identified (a read of its identification failed: its reason) raises
// CliFailure with the window's message (texts 139, 140, the abort or the driver text). With pComplete,
// a connect that could not read every value of the device raises CliFailure as well, after the failed
// steps were reported.
tCANopenDMU& ConnectDevice(CliContext& ctx, bool pComplete = true);

// Raises CliFailure when the last connect did not read every value of the device.
void RequireCompleteConnect(const tCANopenDMU& dmu);
