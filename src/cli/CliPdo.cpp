// pdo [--event-timer MS] [--type sync|sync:N|event|remote]: transmission of the first transmit PDO

#include <QJsonObject>

#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "common/TResourceHandler.h"
#include "device/DMUTypes.h"

namespace {

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

// The types whose device-settings tab shows the PDO group; the TX-B family and the M-7* also offer the
// remote request and the auto-operational flag.
bool HasPdoSettings(const tCANopenDMU& dmu) {
  // The revision is compared as text, which orders correctly as long as its parts are zero-padded:
  // "01.10" passes, "01.08" does not.
  const tDMUType t = dmu.DMUType();
  return IsTXBFamily(t) || t == dtM7X || (t == dtTXA && dmu.RevisionNumber() >= QLatin1String("01.09"));
}
bool HasRemoteAndAutoOp(tDMUType t) {
  return IsTXBFamily(t) || t == dtM7X;
}

// Types 1 to 240 are synchronous and show their number in brackets; a value without a text of its
// own, such as 0 or 255, appears as the bare number.
QString TypeText(uint8_t type) {
  if (type >= 1 && type <= 240) return T(58) + QStringLiteral(" (%1)").arg(type);
  if (type == 254) return T(59);
  if (type == 253) return T(60);
  return QString::number(type);
}

// Serves both the plain query and the end of a change; only the latter sets written, which adds
// "ok" to the JSON fields.
void Report(CliContext& ctx, tCANopenDMU& dmu, bool written = false) {
  const uint8_t type = dmu.TransmissionType();
  QString text = T(1220) + QStringLiteral(": ") + TypeText(type) + QLatin1Char('\n') + T(1221) +
                 QStringLiteral(": %1 ms").arg(dmu.EventTimer());
  QJsonObject fields{{QStringLiteral("node"), dmu.mNodeID},
                     {QStringLiteral("transmissionType"), type},
                     {QStringLiteral("eventTimerMs"), dmu.EventTimer()}};
  if (HasRemoteAndAutoOp(dmu.DMUType())) {
    text += QLatin1Char('\n') + T(61) + QStringLiteral(": ") + T(dmu.AutoOperational() ? 1230 : 1231);
    fields.insert(QStringLiteral("autoOperational"), dmu.AutoOperational());
  }
  if (written) fields.insert(QStringLiteral("ok"), true);
  ctx.result(text, fields);
}

// Never returns, so the callers go on without a check of their own. It reads the answer data from
// dmu, so call it directly after the refused access.
[[noreturn]] void Refused(tCANopenDMU& dmu, uint8_t rc, uint32_t err) {
  throw CliFailure::Device(T(142) + QLatin1Char('\n') + dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err),
                           rc, dmu.LastAnswerData(), err);
}

int runPdo(CliContext& ctx, QStringList args) {
  const QString timerText = TakeOption(args, QStringLiteral("--event-timer"));
  const QString typeText = TakeOption(args, QStringLiteral("--type"));
  RequireNoMoreArgs(args);
  // -1 marks an option that was not given, because 0 is a valid event timer.
  const auto eventTimer =
      timerText.isEmpty() ? -1 : int(ParseInteger(timerText, QStringLiteral("--event-timer"), 0, 65535));
  // The same marker for the type. "sync" alone means 1, and "sync:5" gives 5 once mid(5) has cut
  // off the five characters of the prefix.
  int type = -1;
  if (typeText == QLatin1String("sync"))
    type = 1;
  else if (typeText.startsWith(QLatin1String("sync:")))
    type = int(ParseInteger(typeText.mid(5), QStringLiteral("--type sync:N"), 1, 240));
  else if (typeText == QLatin1String("event"))
    type = 254;
  else if (typeText == QLatin1String("remote"))
    type = 253;
  else if (!typeText.isEmpty())
    throw CliUsageError(
        QStringLiteral("--type must be sync, sync:N (1..240), event or remote, not \"%1\"").arg(typeText));

  // Connects only after the options have been parsed, so a usage error costs no bus traffic.
  tCANopenDMU& dmu = ConnectDevice(ctx);
  if (!HasPdoSettings(dmu)) throw CliFailure(T(1226));
  // Without either option nothing is written, stored or reset.
  if (eventTimer < 0 && type < 0) {
    Report(ctx, dmu);
    return 0;
  }
  // Checked before the first write, so that an unsupported type leaves the device unchanged.
  if (type == 253 && !HasRemoteAndAutoOp(dmu.DMUType())) throw CliFailure(T(1228));
  // The calls of the device-settings tab: event timer, transmission type, auto-operational, store, reset.
  uint32_t err = 0;
  // An option that was not given writes the current value back: with a timer of 100, "--type
  // event" writes 100 and then 254. Each write must succeed before the next; a refusal leaves the
  // earlier ones in effect but not stored.
  uint8_t rc = dmu.SetEventTimer(uint16_t(eventTimer >= 0 ? eventTimer : dmu.EventTimer()), err);
  if (rc != SDO_OK) Refused(dmu, rc, err);
  rc = dmu.SetTransmissionType(uint8_t(type >= 0 ? type : dmu.TransmissionType()), err);
  if (rc != SDO_OK) Refused(dmu, rc, err);
  if (HasRemoteAndAutoOp(dmu.DMUType())) {
    rc = dmu.SetAutoOperational(dmu.AutoOperational(), err);
    if (rc != SDO_OK) Refused(dmu, rc, err);
  }
  // Stored after all the writes and before the reset, since a reset makes the node reload its
  // stored parameters and would drop unsaved ones.
  rc = dmu.StoreParameters(err);
  if (rc != SDO_OK)
    throw CliFailure::Device(
        T(147) + QLatin1Char('\n') + dmu.DecodeErrorMessage(rc, dmu.LastAnswerData(), err), rc,
        dmu.LastAnswerData(), err);
  // ResetNode returns a driver status, not an SDO result, so it goes into the last argument and
  // the answer data is 0. The parameters are already stored when this fails.
  if (const uint32_t nmt = dmu.ResetNode(); nmt != 0)
    throw CliFailure::Device(T(144) + QLatin1Char('\n') + tCANopenPEAK::DecodePEAKError(nmt),
                             SDO_DRIVER_ERROR, 0, nmt);
  Report(ctx, dmu, true);
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("pdo"),
    QStringLiteral("pdo [--event-timer MS] [--type sync|sync:N|event|remote]\n"
                   "                              show or change the PDO transmission (stored, then reset)"),
    runPdo);

}  // namespace
