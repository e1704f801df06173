// scan [--from N] [--to N] [--scan-timeout MS]

#include <QJsonObject>

#include "cli/CliCommand.h"
#include "common/TResourceHandler.h"
#include "device/BusScanner.h"

namespace {

// The option values are taken out of args first, so whatever RequireNoMoreArgs still finds is an
// unknown word. Rows are then printed through onRow while Scan runs, and the count kept there
// decides the exit status.
int runScan(CliContext& ctx, QStringList args) {
  const auto from = uint8_t(ParseInteger(TakeOption(args, QStringLiteral("--from"), QStringLiteral("1")),
                                         QStringLiteral("--from"), 1, 127));
  const auto to = uint8_t(ParseInteger(TakeOption(args, QStringLiteral("--to"), QStringLiteral("127")),
                                       QStringLiteral("--to"), 1, 127));
  const auto timeout =
      uint16_t(ParseInteger(TakeOption(args, QStringLiteral("--scan-timeout"), QStringLiteral("100")),
                            QStringLiteral("--scan-timeout"), 1, 65535));
  RequireNoMoreArgs(args);
  // Each bound was checked only against 1..127, so --from 20 --to 10 gets this far. Equal values
  // pass and scan a single node.
  if (to < from) throw CliUsageError(QStringLiteral("--to must not be below --from"));

  BusScanner scanner(ctx.dmu(), ctx.prompter());
  scanner.setRange(from, to);
  scanner.setTimeout(timeout);
  scanner.setLocale(QLocale::c());
  // A number column that the device did not give stays null in JSON.
  auto number = [](const QString& text) {
    // toULongLong clears ok for empty or non-numeric text, which gives null instead of a
    // misleading 0. The cast is needed because QJsonValue has no unsigned 64-bit form.
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    return ok ? QJsonValue(qint64(v)) : QJsonValue();
  };
  int found = 0;
  // Must be set before Scan. It holds found and number by reference, so it may run only while this
  // function does.
  scanner.onRow = [&](const BusScanner::Row& row) {
    ++found;
    ctx.result(row.cells().join(QLatin1Char('\t')),
               QJsonObject{{QStringLiteral("node"), row.nodeId},
                           {QStringLiteral("type"), row.type},
                           {QStringLiteral("range"), row.range},
                           {QStringLiteral("serialNumber"), number(row.serial)},
                           {QStringLiteral("productCode"), number(row.product)}});
  };
  scanner.Scan();
  // An empty bus and a dead adapter look alike: neither is a success a script may go on from.
  if (found == 0) throw CliFailure(ResourceHandler.getResourceString(2407), SDO_TIMEOUT);
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("scan"),
    QStringLiteral(
        "scan [--from N] [--to N] [--scan-timeout MS]   one line per node found: node, type, range, "
        "S#, P# (TAB-separated);\n"
        "                              exit status 1 when no node answered"),
    runScan);

}  // namespace
