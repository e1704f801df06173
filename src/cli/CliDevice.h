#pragma once

#include "cli/CliContext.h"

// Connects the device object to --node as the connect command of the main window does; a node that is
// absent or not supported raises CliFailure with the window's message (texts 139, 140 or the driver text).
tCANopenDMU& ConnectDevice(CliContext& ctx);
