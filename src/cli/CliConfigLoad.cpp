// config-load FILE.dcf [--dry-run] [--node-id N|--keep-node-id] [--with-adjustment]: compares a device
// configuration file with the connected transmitter and writes what differs.

#include <QJsonObject>

#include "canopen/DcfReader.h"
#include "cli/CliCommand.h"
#include "cli/CliDevice.h"
#include "cli/CliMessage.h"
#include "common/TResourceHandler.h"
#include "device/ConfigValue.h"
#include "device/TransmitterConfigLoader.h"

namespace {

using tRow = TransmitterConfigLoader::tRow;
using tState = TransmitterConfigLoader::tState;

QString T(int id) {
  return ResourceHandler.getResourceString(id);
}

QString StateText(const tRow& r) {
  switch (r.state) {
    case tState::Same:
      return T(2241);
    case tState::Planned:
      return T(2242);
    case tState::Skipped:
      return T(2243);
    case tState::Written:
    case tState::Verified:
      // Written and Verified share their texts here, and r.write picks which one; only the JSON
      // "state" keeps the two apart.
      return r.write ? T(2244) : T(2254);
    case tState::Failed:
      return T(2245).arg(r.reason);
    case tState::NotWritten:
      return T(2246);
  }
  return {};
}

// Fixed words for the JSON field "state". They do not go through the resource texts, so scripts
// can compare them whatever the language.
const char* StateName(tState s) {
  switch (s) {
    case tState::Same:
      return "same";
    case tState::Planned:
      return "write";
    case tState::Skipped:
      return "skipped";
    case tState::Written:
      return "written";
    case tState::Verified:
      return "verified";
    case tState::Failed:
      return "failed";
    case tState::NotWritten:
      return "notWritten";
  }
  return "";
}

void Print(CliContext& ctx, uint8_t pNode, const tRow& r) {
  // Index 0 marks a row without an object of its own: it prints "-" as its place and gives a JSON
  // null as "index".
  const QString where = r.index == 0 ? QString() : ConfigValue::Where(r.index, r.subindex);
  QJsonObject o{
      {QStringLiteral("node"), pNode},
      {QStringLiteral("index"), r.index == 0 ? QJsonValue() : QJsonValue(CliMessage::Hex(r.index, 4))},
      {QStringLiteral("subindex"), r.subindex},
      {QStringLiteral("name"), r.name},
      {QStringLiteral("device"), r.deviceValue},
      {QStringLiteral("file"), r.fileValue},
      {QStringLiteral("write"), r.write},
      {QStringLiteral("state"), QLatin1String(StateName(r.state))},
      {QStringLiteral("ok"), r.state != tState::Failed && r.state != tState::NotWritten}};
  // A row can fail without a device access behind it; its result is then 0 and no codes are added.
  // Otherwise resultCode is given, with abortCode for 1 or driverCode for 2; a timeout (3) has
  // resultCode alone.
  if (r.state == tState::Failed && r.result != 0) {
    o.insert(QStringLiteral("resultCode"), r.result);
    if (r.result == 1) o.insert(QStringLiteral("abortCode"), CliMessage::Hex(r.abortCode, 8));
    if (r.result == 2) o.insert(QStringLiteral("driverCode"), CliMessage::Hex(r.canErr, 8));
  }
  if (r.state == tState::Failed) o.insert(QStringLiteral("text"), r.reason);
  ctx.result(
      T(2240).arg(where.isEmpty() ? QStringLiteral("-") : where, r.name,
                  r.deviceValue.isEmpty() ? QStringLiteral("-") : r.deviceValue, r.fileValue, StateText(r)),
      o);
}

int runConfigLoad(CliContext& ctx, QStringList args) {
  const bool dryRun = TakeFlag(args, QStringLiteral("--dry-run"));
  const bool withAdjustment = TakeFlag(args, QStringLiteral("--with-adjustment"));
  const bool keepNode = TakeFlag(args, QStringLiteral("--keep-node-id"));
  const QString nodeText = TakeOption(args, QStringLiteral("--node-id"));
  if (keepNode && !nodeText.isEmpty())
    throw CliUsageError(QStringLiteral("--node-id and --keep-node-id exclude each other"));
  // The known options have been taken out by now, so exactly the file name may remain. An unknown
  // option beside it counts as a second argument and is refused: "a.dcf --foo" leaves two.
  if (args.size() != 1 || args.first().isEmpty())
    throw CliUsageError(QStringLiteral("config-load needs exactly one file name"));
  const QString file = args.takeFirst();
  TransmitterConfigLoader::tOptions options;
  options.withAdjustment = withAdjustment;
  if (!nodeText.isEmpty())
    options.newNodeId = uint8_t(ParseInteger(nodeText, QStringLiteral("--node-id"), 1, 127));

  // The whole file is checked before the device is even addressed.
  QString error;
  const auto doc = DcfReader::ReadFile(file, &error);
  if (!doc) throw CliFailure(T(2230).arg(file, error));

  tCANopenDMU& dmu = ConnectDevice(ctx);
  const uint8_t node = dmu.mNodeID;
  TransmitterConfigLoader loader(dmu, ctx.prompter());
  // A refusal by Prepare ends the command before any row is printed or Apply is called.
  if (!loader.Prepare(*doc, options)) throw CliFailure(loader.Refusal());
  // Nothing is written on this path, and the exit status is 0 even when a dry run finds
  // differences. The note appears only when there are none.
  if (dryRun || loader.Differences() == 0) {
    for (const tRow& r : loader.Rows()) Print(ctx, node, r);
    if (loader.Differences() == 0) ctx.note(T(2251));
    return 0;
  }
  // Apply's result is kept rather than acted on at once, so that the rows are printed after a
  // failure too and show which values reached the device.
  const bool verified = loader.Apply();
  int good = 0, total = 0;
  for (const tRow& r : loader.Rows()) {
    // The node ID is read again for each row, so the output carries the one the device object
    // holds after Apply.
    Print(ctx, dmu.mNodeID, r);
    // Only rows that were to be written count, and only verified ones are good: of 12 rows with 3
    // to write and one of those failed, the note gets 2 and 3.
    if (r.write) {
      ++total;
      if (r.state == tState::Verified) ++good;
    }
  }
  ctx.note(T(2249).arg(good).arg(total));
  // A load that was not fully verified gives exit status 1 without an exception, because the rows
  // above already carry the reasons.
  return verified ? 0 : 1;
}

const CliCommandRegistrar reg(
    QStringLiteral("config-load"),
    QStringLiteral("config-load FILE.dcf [--dry-run] [--node-id N|--keep-node-id] [--with-adjustment]   "
                   "write a device configuration file into the transmitter (only what differs), verified"),
    runConfigLoad);

}  // namespace
