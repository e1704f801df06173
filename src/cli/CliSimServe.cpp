// sim serve [--channel virtualcan:can0] [--devices DEVICES]

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

#include "can/tCANopenPEAK.h"
#include "cli/CliCommand.h"
#include "sim/SimBusServer.h"
#include "sim/SimControl.h"
#include "sim/Simulation.h"

namespace {

int runSimServe(CliContext& ctx, QStringList args) {
  if (args.isEmpty() || args.takeFirst() != QLatin1String("serve"))
    throw CliUsageError(QStringLiteral("sim needs serve"));
  QString channel = TakeOption(args, QStringLiteral("--channel"), QString());
  if (channel.isEmpty())
    channel = ctx.options().channel == QLatin1String("sim") ? QStringLiteral("virtualcan:can0")
                                                            : ctx.options().channel;
  const QString devices = TakeOption(args, QStringLiteral("--devices"));
  RequireNoMoreArgs(args);
  const qsizetype colon = channel.indexOf(u':');
  if (colon <= 0 || channel.startsWith(QLatin1String("sim")))
    throw CliUsageError(QStringLiteral("sim serve needs a Qt CAN channel such as virtualcan:can0"));

  sim::Simulation& simulation = sim::Simulation::instance();
  try {
    simulation.configure(devices);
  } catch (const std::invalid_argument& e) {
    throw CliUsageError(QString::fromStdString(e.what()));
  }
  sim::SimBusServer server(channel.left(colon), channel.mid(colon + 1),
                           BitRateOfTiming(BitTimingOfIndex(ctx.options().bitrate)));
  if (!server.start())
    throw CliFailure(QStringLiteral("Cannot serve on %1: %2").arg(channel, server.errorString()));
  ctx.err() << "serving " << simulation.devicesText() << " on " << channel << '\n';
  ctx.err().flush();

  // Control lines on stdin, one per line (see SimControl); end of input or "quit" stops the server.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
    if (n <= 0) {
      input.setEnabled(false);  // no more input (stdin closed): keep serving until killed
      return;
    }
    for (const QString& line : QString::fromLocal8Bit(buf, int(n)).split(u'\n', Qt::SkipEmptyParts)) {
      if (line.trimmed() == QLatin1String("quit")) {
        QCoreApplication::quit();
        return;
      }
      ctx.out() << sim::RunSimControl(simulation, line) << '\n';
      ctx.out().flush();
    }
  });
  return QCoreApplication::exec();
}

const CliCommandRegistrar reg(QStringLiteral("sim"),
                              QStringLiteral("sim serve [--channel virtualcan:can0] [--devices DEVICES]"),
                              runSimServe);

}  // namespace
