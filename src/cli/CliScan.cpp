// scan [--from N] [--to N] [--scan-timeout MS]

#include "cli/CliCommand.h"
#include "device/BusScanner.h"

namespace {

int runScan(CliContext& ctx, QStringList args) {
  const auto from = uint8_t(ParseInteger(TakeOption(args, QStringLiteral("--from"), QStringLiteral("1")),
                                         QStringLiteral("--from"), 1, 127));
  const auto to = uint8_t(ParseInteger(TakeOption(args, QStringLiteral("--to"), QStringLiteral("127")),
                                       QStringLiteral("--to"), 1, 127));
  const auto timeout =
      uint16_t(ParseInteger(TakeOption(args, QStringLiteral("--scan-timeout"), QStringLiteral("100")),
                            QStringLiteral("--scan-timeout"), 1, 65535));
  RequireNoMoreArgs(args);
  if (to < from) throw CliUsageError(QStringLiteral("--to must not be below --from"));

  BusScanner scanner(ctx.dmu(), ctx.prompter());
  scanner.setRange(from, to);
  scanner.setTimeout(timeout);
  scanner.setLocale(QLocale::c());
  scanner.onRow = [&](const BusScanner::Row& row) {
    ctx.out() << row.cells().join(QLatin1Char('\t')) << '\n';
    ctx.out().flush();
  };
  scanner.Scan();
  return 0;
}

const CliCommandRegistrar reg(
    QStringLiteral("scan"),
    QStringLiteral(
        "scan [--from N] [--to N] [--scan-timeout MS]   one line per node found: node, type, range, "
        "S#, P# (TAB-separated)"),
    runScan);

}  // namespace
