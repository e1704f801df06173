// nmt start|stop|preop|reset|reset-comm, store, restore

#include <QJsonObject>

#include "can/SdoErrorText.h"
#include "cli/CliCommand.h"

namespace {

// Sends through ctx.master() and needs no answer from a device, so the command also works for node
// 0, which means all nodes.
int runNmt(CliContext& ctx, QStringList args) {
  if (args.size() != 1)
    throw CliUsageError(QStringLiteral("nmt needs one of start, stop, preop, reset, reset-comm"));
  const QString what = args.first();
  tCANopenPEAK& master = ctx.master();
  uint32_t rc = 0;
  if (what == QLatin1String("start"))
    rc = master.StartNode();
  else if (what == QLatin1String("stop"))
    rc = master.StopNode();
  else if (what == QLatin1String("preop"))
    rc = master.EnterPreOperational();
  else if (what == QLatin1String("reset"))
    rc = master.ResetNode();
  else if (what == QLatin1String("reset-comm"))
    rc = master.ResetCommunication();
  else
    throw CliUsageError(QStringLiteral("unknown NMT command \"%1\"").arg(what));
  // NMT commands are unconfirmed in CANopen: zero means that the driver reported no error, not
  // that the node changed its state. A failure is therefore always reported as a driver error,
  // with rc as its code.
  if (rc != 0) throw CliFailure(tCANopenPEAK::DecodePEAKError(rc), SDO_DRIVER_ERROR, rc);
  ctx.jsonResult(QJsonObject{
      {QStringLiteral("node"), master.mNodeID}, {QStringLiteral("ok"), true}, {QStringLiteral("nmt"), what}});
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("nmt"),
    QStringLiteral("nmt start|stop|preop|reset|reset-comm   to --node; --node 0: all nodes"), runNmt);

}  // namespace
