// wait-node [--timeout S]: waits until --node answers its identity (after a power-up, a reset or a firmware
// update), so that a script goes on as soon as the node is there.

#include <QJsonObject>
#include <chrono>

#include "cli/CliCommand.h"
#include "cli/CliInterrupt.h"
#include "common/TResourceHandler.h"
#include "device/DeviceErrorText.h"

namespace {

using clock = std::chrono::steady_clock;

int runWaitNode(CliContext& ctx, QStringList args) {
  const QString secondsText = TakeOption(args, QStringLiteral("--timeout"), QStringLiteral("10"));
  RequireNoMoreArgs(args);
  const qint64 seconds = ParseInteger(secondsText, QStringLiteral("wait-node --timeout"), 1, 86400);

  tCANopenPEAK& master = ctx.master();
  CliInterrupt::setPolled(true);
  const auto deadline = clock::now() + std::chrono::seconds(seconds);
  // The vendor ID (0x1018 subindex 1) is read again and again: every node has it, and a node that is not
  // there yet costs one SDO time-out per try, so that the answer is seen within one time-out of the boot.
  uint8_t rc = SDO_TIMEOUT;
  uint32_t data = 0, canErr = 0;
  while (!CliInterrupt::requested()) {
    data = 0;
    canErr = 0;
    rc = master.RW_Object(atRead, 0x1018, 1, data, canErr, 0);
    if (rc == SDO_OK) break;
    if (clock::now() >= deadline) break;
    // A refusal of the driver comes at once: the next try after a pause, not in a busy loop.
    if (rc != SDO_TIMEOUT && !CliInterrupt::sleepFor(std::chrono::milliseconds(50))) break;
  }
  if (CliInterrupt::requested()) return CliInterrupt::exitCode();
  if (rc != SDO_OK) {
    const QString text = ResourceHandler.getResourceString(2448).arg(master.mNodeID).arg(seconds);
    throw CliFailure::Device(text + QLatin1Char('\n') + DeviceErrorText(rc, data, canErr, master.mNodeID), rc,
                             data, canErr);
  }
  ctx.result(ResourceHandler.getResourceString(2449).arg(master.mNodeID),
             QJsonObject{{QStringLiteral("node"), master.mNodeID},
                         {QStringLiteral("ok"), true},
                         {QStringLiteral("vendorId"), qint64(data)}});
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("wait-node"),
    QStringLiteral("wait-node [--timeout S]       waits until --node answers its identity (exit status 0),\n"
                   "                              at most S seconds (default 10; then exit status 1)"),
    runWaitNode);

}  // namespace
